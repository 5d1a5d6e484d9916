#!/bin/bash
# firmware-update record over TLS with sslmode=verify-full, against a server whose
# certificate a CA made here signed: the right CA connects; another CA, or a host name the
# certificate does not name, is refused with the reason.
#   record-tls.sh PROGRAM SCRATCH-DIR
set -u -o pipefail
. "$(dirname "$0")/test-lib.sh"
mkdir tls

quiet() { "$@" > /dev/null 2>&1 || { echo "FAIL: $*"; exit 1; }; }
ca() {  # NAME: a self-signed CA
    quiet openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" \
        -keyout "tls/$1.key" -out "tls/$1.crt"
}
ca line-ca
ca other-ca
quiet openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout tls/server.key -out tls/server.csr
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > tls/server.ext
quiet openssl x509 -req -in tls/server.csr -CA tls/line-ca.crt -CAkey tls/line-ca.key \
    -CAcreateserial -days 2 -extfile tls/server.ext -out tls/server.crt
chmod 600 tls/server.key
[ "$(id -u)" = 0 ] && chown postgres tls/server.key tls/server.crt

pg_start -c ssl=on -c ssl_cert_file="$PWD/tls/server.crt" -c ssl_key_file="$PWD/tls/server.key" ||
    { echo "FAIL: the server did not start with TLS"; exit 1; }
tcp="hostaddr=127.0.0.1 port=$PG_PORT user=postgres dbname=postgres sslmode=verify-full"

while IFS='|' read -r what host root wanted reason; do
    timeout 300 "$program" record init --record "host=$host $tcp sslrootcert=$PWD/tls/$root" \
        > out.txt 2> err.txt
    status=$?
    if [ "$status" = "$wanted" ] && { [ -z "$reason" ] || grep -qF "$reason" err.txt; }; then
        ok "$what: exit $wanted${reason:+, '$reason'}"
    else
        fail "$what: exit $status, not $wanted${reason:+ with '$reason'}: $(cat out.txt err.txt)"
    fi
done << 'CASES'
the line's CA|localhost|line-ca.crt|0|
another CA|localhost|other-ca.crt|1|certificate verify failed
a name the certificate lacks|db.example|line-ca.crt|1|does not match host name
CASES
[ "$failures" -eq 0 ] && echo "record TLS: all passed" || echo "record TLS: $failures failed"
exit $((failures > 0))
