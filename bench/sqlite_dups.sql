CREATE TABLE t(name, address, city, zip, phone, amount);
.import --csv T.CSV t
SELECT count(*) FROM (
  SELECT row_number() OVER (PARTITION BY name, address, city, zip, phone, amount ORDER BY rowid) AS copy
  FROM t)
WHERE copy > 1;
