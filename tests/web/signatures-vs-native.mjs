// Signed firmware: the WebAssembly core's verdict against the native tool's, for files and
// signatures made here with minisign (keys without a password, made for this run only).
//   node --no-experimental-fetch tests/web/signatures-vs-native.mjs CLI CORE_JS SCRATCH_DIR
// For each case: the Signature: line equals info's, the state is the expected one, verify
// agrees, and a download into a Chunk8 and a Block64 stand-in ends as the native tool's
// flash --simulate does (the same reports, or a refusal in the same words with nothing sent).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { coreText, download, loadCore, loadFile, nativeTool, putFile, reportLines,
    setTrustedKeys, standInDevice } from './core-session.mjs';

const [cli, coreJs, scratchRoot] = process.argv.slice(2);
if (!cli || !coreJs || !scratchRoot) throw new Error('usage: signatures-vs-native.mjs CLI CORE_JS SCRATCH_DIR');
const native = nativeTool(cli);
const dir = `${scratchRoot}/signing`;
rmSync(dir, { recursive: true, force: true });
mkdirSync(dir, { recursive: true });
const at = (name) => `${dir}/${name}`;

const minisign = (...args) => execFileSync('minisign', args, { stdio: ['ignore', 'pipe', 'pipe'] });
for (const key of ['a', 'b']) minisign('-G', '-W', '-p', at(`${key}.pub`), '-s', at(`${key}.key`));
const sign = (key, file, comment, ...extra) =>
    minisign('-S', '-s', at(`${key}.key`), '-m', at(file), '-t', comment, ...extra);

// The files: each case's firmware file and signature.
const example = readFileSync('examples/example-firmware.hex', 'latin1');
writeFileSync(at('fw.hex'), example);
sign('a', 'fw.hex', 'for:Chunk8 version:1.4.2');
writeFileSync(at('unsigned.hex'), example);
writeFileSync(at('legacy.hex'), example);
sign('a', 'legacy.hex', 'version:2.0', '-l');  // no for: any device
writeFileSync(at('other-key.hex'), example);
sign('b', 'other-key.hex', 'version:1.4.2');
writeFileSync(at('misspelt.hex'), example);
sign('a', 'misspelt.hex', 'fro:Chunk8 VERSION:1.4.2');  // a word not understood refuses
const goodSignature = readFileSync(at('fw.hex.minisig'), 'latin1');
const lines = goodSignature.split('\n');
// One digit of the first data record changed: still a HEX file the reader takes.
const changed = example.split('\n');
changed[1] = changed[1].slice(0, 9) + (changed[1][9] === '0' ? '1' : '0') + changed[1].slice(10);
writeFileSync(at('changed.hex'), changed.join('\n'));
writeFileSync(at('comment.minisig'), goodSignature.replace('version:1.4.2', 'version:9.9.9'));
// The signature by a, labelled with b's key ID: found as b's, and not b's signature.
const keyIdOf = (pub) => Buffer.from(readFileSync(at(pub), 'latin1').split('\n')[1], 'base64').subarray(2, 10);
const relabelled = Buffer.from(lines[1], 'base64');
keyIdOf('b.pub').copy(relabelled, 2);
writeFileSync(at('key-id.minisig'), [lines[0], relabelled.toString('base64'), ...lines.slice(2)].join('\n'));
writeFileSync(at('empty.minisig'), '');
writeFileSync(at('truncated.minisig'), lines.slice(0, 2).join('\n') + '\n');
writeFileSync(at('huge.minisig'), goodSignature + 'A'.repeat(1 << 20) + '\n');
writeFileSync(at('binary.minisig'), Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 151 + 7) & 0xff)));

const keysA = readFileSync(at('a.pub'), 'latin1');
const keysAB = `${keysA}\n${readFileSync(at('b.pub'), 'latin1')}`;
const cases = [
    // name, firmware, signature, keys (trusted), state, outcome on Chunk8, on Block64
    ['good (ED)', 'fw.hex', 'fw.hex.minisig', ['a.pub'], 'good', 'ok', 'wrong_device'],
    ['good legacy (Ed), no for:', 'legacy.hex', 'legacy.hex.minisig', ['a.pub'], 'good', 'ok', 'ok'],
    ['one byte of the file changed', 'changed.hex', 'fw.hex.minisig', ['a.pub'], 'bad', 'untrusted', 'untrusted'],
    ['the trusted comment changed', 'fw.hex', 'comment.minisig', ['a.pub'], 'bad', 'untrusted', 'untrusted'],
    ['a word of the trusted comment not understood', 'misspelt.hex', 'misspelt.hex.minisig', ['a.pub'], 'bad', 'untrusted', 'untrusted'],
    ['signed by another key', 'other-key.hex', 'other-key.hex.minisig', ['a.pub'], 'unknown_key', 'untrusted', 'untrusted'],
    ['a key ID that is not the signer\'s', 'fw.hex', 'key-id.minisig', ['a.pub', 'b.pub'], 'bad', 'untrusted', 'untrusted'],
    ['no signature while a key is trusted', 'unsigned.hex', '', ['a.pub'], 'none', 'untrusted', 'untrusted'],
    ['an empty .minisig', 'fw.hex', 'empty.minisig', ['a.pub'], 'unreadable', 'untrusted', 'untrusted'],
    ['a truncated .minisig', 'fw.hex', 'truncated.minisig', ['a.pub'], 'unreadable', 'untrusted', 'untrusted'],
    // As minisign reads it: four lines, and nothing of what follows them.
    ['a huge .minisig', 'fw.hex', 'huge.minisig', ['a.pub'], 'good', 'ok', 'wrong_device'],
    ['a binary .minisig', 'fw.hex', 'binary.minisig', ['a.pub'], 'unreadable', 'untrusted', 'untrusted'],
    ['a good signature and no trusted key', 'fw.hex', 'fw.hex.minisig', [], 'unknown_key', 'ok', 'ok'],
];
const kinds = [
    { name: 'chunk8', vendorId: 0x1d79, productId: 0x0101, length: 9 },
    { name: 'block64', vendorId: 0x0f0d, productId: 0x0055, length: 65 },
];

const core = await loadCore(resolve(coreJs));
const firstSentence = (text) => text.split('. ')[0];

for (const [name, firmware, signature, keys, state, ...outcomes] of cases) {
    test(name, async (t) => {
        const keyText = keys.map((key) => readFileSync(at(key), 'latin1')).join('\n');
        assert.equal(setTrustedKeys(core, keyText), keys.length);
        const trust = keys.flatMap((key) => ['--trusted-key', at(key)]);
        const given = signature ? ['--signature', at(signature)] : [];
        putFile(core, at(firmware));
        if (signature) putFile(core, at(signature));
        assert.equal(loadFile(core, at(firmware), signature ? at(signature) : ''), 1, coreText(core, 'fwu_file_message'));
        const info = native('info', at(firmware), ...given, ...trust);
        assert.equal(info.status, 0, info.stderr);
        assert.equal(coreText(core, 'fwu_load_report'), info.stdout);
        assert.equal(coreText(core, 'fwu_signature_state'), state);
        assert.equal(native('verify', at(firmware), ...given, ...trust).status, state === 'good' && keys.length ? 0 : 5);
        if (state === 'good') {
            const field = (f) => core.ccall('fwu_signature_field', 'string', ['string'], [f]);
            assert.match(coreText(core, 'fwu_signature_line'),
                new RegExp(`^Signature: good, key ${field('key_id')} \\(${field('key_comment')}\\), version ${field('version').replace(/\./g, '\\.')}, for ${field('for')}\n$`));
        }
        for (const [index, kind] of kinds.entries()) {
            await t.test(kind.name, async () => {
                const device = standInDevice(kind);
                const { result, outcome } = await download(core, device, kind.length);
                const flash = native('flash', at(firmware), '--simulate', kind.name, ...given, ...trust);
                assert.equal(outcome.code, outcomes[index], outcome.detail);
                if (outcomes[index] === 'ok') {
                    assert.equal(flash.status, 0, flash.stderr);
                    assert.equal(result, 1);
                    const expected = native('reports', at(firmware), '--kind', kind.name, '--report-length', `${kind.length}`);
                    assert.equal(reportLines(device), expected.stdout);
                    return;
                }
                assert.equal(flash.status, 5, flash.stderr);
                assert.equal(result, 0);
                assert.equal(device.reports.length, 0);
                assert.ok(flash.stderr.includes(firstSentence(outcome.detail)), `${flash.stderr} / ${outcome.detail}`);
            });
        }
    });
}

test('trusted keys that are no key: named with the reader\'s reason, and signatures stay required', async () => {
    // The text is read two lines a key, so a signature's four lines are two keys that are no
    // key, each with its own reason; a single key's reason is the native tool's.
    const noKeys = [
        ['not base64', 'untrusted comment: minisign public key 1\nnot*base64*at*all\n', true],
        ['one line', readFileSync(at('a.pub'), 'latin1').split('\n')[0] + '\n', true],
        ['a signature', goodSignature, false],
        ['binary', String.fromCharCode(...Array.from({ length: 120 }, (_, i) => (i * 97 + 1) & 0xff)), true],
    ];
    for (const [label, text, sameReason] of noKeys) {
        writeFileSync(at('bad.pub'), text, 'latin1');
        const named = native('info', at('fw.hex'), '--trusted-key', at('bad.pub'));
        assert.notEqual(named.status, 0, label);
        assert.equal(setTrustedKeys(core, text), 0, label);
        const problems = coreText(core, 'fwu_key_problems');
        assert.match(problems, /^trusted-keys\.txt: key 1: /, label);
        // The same reason the native tool gives for the file.
        const reason = problems.split('\n')[0].replace(/^trusted-keys\.txt: key 1: /, '');
        if (sameReason) assert.ok(named.stderr.includes(reason), `${label}: ${named.stderr} / ${problems}`);
        putFile(core, at('fw.hex'));
        putFile(core, at('fw.hex.minisig'));
        assert.equal(loadFile(core, at('fw.hex'), at('fw.hex.minisig')), 1);
        const device = standInDevice(kinds[0]);
        const { outcome } = await download(core, device, 9);
        assert.equal(outcome.code, 'untrusted', label);
        assert.equal(device.reports.length, 0);
    }
    // A huge file is refused whole, unread; signatures stay required.
    assert.equal(setTrustedKeys(core, keysA.repeat(1000)), 0);
    assert.equal(coreText(core, 'fwu_key_problems'), 'trusted-keys.txt: larger than 64 KB: not a list of minisign public keys\n');
    assert.equal((await download(core, standInDevice(kinds[0]), 9)).outcome.code, 'untrusted');
    // A good key after one that is no key: the good one is taken.
    assert.equal(setTrustedKeys(core, `garbage\nmore garbage\n\n${keysAB}`), 2);
    assert.match(coreText(core, 'fwu_key_problems'), /^trusted-keys\.txt: key 1: .*\n$/);
    setTrustedKeys(core, '');
});

test('a release of the page\'s catalogue needs a good signature by a trusted key, even with none trusted', async () => {
    const loadRelease = (file, signature) =>
        core.ccall('fwu_load_release', 'number', ['string', 'string'], [file, signature]);
    assert.equal(setTrustedKeys(core, ''), 0);
    assert.equal(core._fwu_catalogue_offered(), 0);
    for (const [firmware, signature] of [['changed.hex', 'fw.hex.minisig'], ['fw.hex', 'fw.hex.minisig']]) {
        putFile(core, at(firmware));
        putFile(core, at(signature));
        assert.equal(loadRelease(at(firmware), at(signature)), 1, coreText(core, 'fwu_file_message'));
        assert.equal(core._fwu_signature_refused(), 1, firmware);
        const device = standInDevice(kinds[0]);
        assert.equal((await download(core, device, 9)).outcome.code, 'untrusted', firmware);
        assert.equal(device.reports.length, 0);
    }
    // The policy is the page's again for the user's own files.
    putFile(core, at('unsigned.hex'));
    assert.equal(loadFile(core, at('unsigned.hex')), 1);
    assert.equal(core._fwu_signature_refused(), 0);
    assert.equal(setTrustedKeys(core, keysA), 1);
    assert.equal(core._fwu_catalogue_offered(), 1);
    assert.equal(loadRelease(at('fw.hex'), at('fw.hex.minisig')), 1);
    assert.equal((await download(core, standInDevice(kinds[0]), 9)).outcome.code, 'ok');
    setTrustedKeys(core, '');
});
