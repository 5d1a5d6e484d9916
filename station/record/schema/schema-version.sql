-- Which versions of the schema (schema/NNN-*.sql) the database holds. `record init` makes
-- this first, in the same transaction as the versions it then applies; running it again
-- changes nothing.
CREATE SCHEMA IF NOT EXISTS firmware_update;
CREATE TABLE IF NOT EXISTS firmware_update.schema_version (
    version    integer     PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT now()
);
