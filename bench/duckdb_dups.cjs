// Exact duplicate records of a CSV export with DuckDB (all cores): a window
// function numbers the copies of each record; prints the later copies.
const { DuckDBInstance } = require('@duckdb/node-api');

async function main() {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  const csv = process.argv[2].replace(/'/g, "''");
  const reader = await connection.runAndReadAll(
    `SELECT count(*) FROM (
       SELECT row_number() OVER (PARTITION BY name, address, city, zip, phone, amount) AS copy
       FROM read_csv('${csv}', header = false,
                     columns = {'name': 'VARCHAR', 'address': 'VARCHAR', 'city': 'VARCHAR',
                                'zip': 'VARCHAR', 'phone': 'VARCHAR', 'amount': 'VARCHAR'}))
     WHERE copy > 1`);
  console.log(String(reader.getRows()[0][0]));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
