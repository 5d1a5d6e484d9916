-- A unit a station left alone because its record says it has the file already (result
-- skipped) is neither passed nor failed: station_hourly counts it on its own.

CREATE OR REPLACE VIEW firmware_update.station_hourly AS
    SELECT station,
           date_trunc('hour', time AT TIME ZONE 'UTC') AS hour_utc,
           count(*) AS units,
           count(*) FILTER (WHERE result = 'ok') AS passed,
           count(*) FILTER (WHERE result NOT IN ('ok', 'skipped')) AS failed,
           count(*) FILTER (WHERE result = 'skipped') AS skipped
    FROM firmware_update.unit_records
    GROUP BY station, hour_utc;
