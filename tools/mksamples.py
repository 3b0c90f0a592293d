#!/usr/bin/env python3
"""Write the sample tables of examples/ (deterministic: run it twice, get the
same bytes).

CUSTOMER.DBF/.DBT  customers in entry order, with duplicates of every kind
                   the search finds and memo notes.
CUSTZIP.DBF/.DBT   the same customers sorted on ZIP (stable), ready for a
                   search without an index.
KUNDEN.DBF/.DBT    European customers written in code page 1252 (language
                   driver byte 03 hex), sorted on PLZ.
WORLD.DBF/.cpg     places written in UTF-8, marked by a .cpg file as GIS
                   tools write it (language driver byte 0), sorted on CITY.

Usage: tools/mksamples.py [output folder, default examples/]
"""
import os
import struct
import sys

FIELDS = [  # name, type, length, decimals
    ("LAST", "C", 15, 0),
    ("FIRST", "C", 12, 0),
    ("ADDRESS", "C", 25, 0),
    ("CITY", "C", 15, 0),
    ("STATE", "C", 2, 0),
    ("ZIP", "C", 5, 0),
    ("PHONE", "C", 12, 0),
    ("NOTES", "M", 10, 0),
]
STAMP = (126, 3, 14)  # last update 2026-03-14, years counted from 1900

LONG_NOTE = "\r\n".join(
    ["Customer since 1987.  Orders every spring and every autumn.",
     "",
     "Contacts:"]
    + ["  %2d. %s" % (i, name) for i, name in enumerate(
        ["Ann Walker (buyer)", "Tom Walker (accounts)", "Liz Moreno (shipping)",
         "Sam Ortiz (warehouse)", "Kim Young (reception)", "Joe Baker (owner)"], 1)]
    + ["",
       "Delivery: the loading dock is behind the building; ring twice.  Never "
       "deliver on Saturdays, the gate is locked and nobody answers the bell.",
       "",
       "Payment terms: 30 days net.  Two late payments in 1994, none since.",
       "Credit limit raised to 5,000 in 2019 after the annual review.",
       "",
       "Keep this note: it is the only record of the old account numbers",
       "A-1187, A-1188 and B-0042, merged into this one."])

# (last, first, address, city, state, zip, phone, note, deleted, what)
CUSTOMERS = [
    ("SMITH", "JOHN", "12 Oak Street", "Springfield", "IL", "62704", "217-555-0101", "", False, "base"),
    ("JONES", "MARY", "480 Elm Avenue", "Dallas", "TX", "75201", "214-555-0142",
     "Prefers email contact.", False, "base"),
    ("O'BRIEN", "PATRICK", "7 Harbor Road", "Boston", "MA", "02110", "617-555-0177", "", False, "base"),
    ("SMITH", "JOHN", "12 Oak Street", "Springfield", "IL", "62704", "217-555-0101", "", False,
     "exact duplicate of SMITH"),
    ("BROWN", "ROBERT", "55 Pine Lane", "New York", "NY", "10001", "212-555-0190", "", False, "base"),
    ("WALKER", "ANN", "900 Mill Road", "Portland", "OR", "97201", "503-555-0123", LONG_NOTE, False,
     "base, long memo"),
    ("MILLER", "SUSAN", "31 River Drive", "San Jose", "CA", "95112", "408-555-0111", "", False, "base"),
    ("JONES", "MARY", "480 Elm Avenue", "Dallas", "TX", "75201", "214-555-0199",
     "Prefers email contact.", False, "JONES with another PHONE"),
    ("Obrien", "PATRICK", "7 Harbor Road", "Boston", "MA", "02110", "617-555-0177", "", False,
     "O'BRIEN in other case and punctuation"),
    ("SMYTHE", "JOHN", "12 Oak Street", "Springfield", "IL", "62704", "217-555-0101", "", False,
     "sounds like SMITH"),
    ("MILLER", "SUSAN", "31 River Drive", "San Jose", "CA", "95112", "408-555-0111", "", True,
     "exact duplicate of MILLER, already deleted"),
    ("PETERSON", "ERIC", "2 Lake View", "Madison", "WI", "53703", "608-555-0160",
     "Call before delivery.", False, "base"),
    ("ST. CLAIR", "ANNE", "18 Church Street", "Atlanta", "GA", "30303", "404-555-0133", "", False, "base"),
    ("BROWN", "ROBERT", "55 Pine Lane", "New York", "NY", "10001", "212-555-0190", "", False,
     "exact duplicate of BROWN"),
    ("PETERSEN", "ERIC", "2 Lake View", "Madison", "WI", "53703", "608-555-0160",
     "Call before delivery.", False, "sounds like PETERSON"),
    ("ST CLAIR", "ANNE", "18 Church Street", "Atlanta", "GA", "30303", "404-555-0133", "", False,
     "ST. CLAIR without its punctuation"),
    ("GARCIA", "ANA", "66 Sunset Blvd", "Austin", "TX", "78701", "512-555-0155", "", False, "unique"),
    ("THOMPSON", "MARK", "3 Bridge Street", "Denver", "CO", "80202", "303-555-0188", "", False, "base"),
    ("BROWN", "ROBERT", "55 Pine Lane", "New York", "NY", "10001", "212-555-0190", "", False,
     "third copy of BROWN"),
    ("TOMPSON", "MARK", "3 Bridge Street", "Denver", "CO", "80202", "303-555-0188", "", False,
     "sounds like THOMPSON"),
    ("WILSON", "KAREN", "77 Park Place", "Miami", "FL", "33101", "305-555-0166",
     "Account opened 1998.", False, "base"),
    ("WILSON", "KAREN", "77 Park Plaza", "Miami", "FL", "33101", "305-555-0166",
     "Account opened 1998.", False, "WILSON with another ADDRESS"),
    ("NGUYEN", "THANH", "5 Orchard Way", "Seattle", "WA", "98101", "206-555-0144", "", True,
     "unique, already deleted"),
    ("LEE", "DAVID", "140 Main Street", "Boise", "ID", "83702", "208-555-0122", "", False, "unique"),
    ("MEYER", "HANS", "9 Birch Court", "Cincinnati", "OH", "45202", "513-555-0177",
     "Speaks German and English.", False, "base"),
    ("MAYER", "HANS", "9 Birch Court", "Cincinnati", "OH", "45202", "513-555-0177", "", False,
     "sounds like MEYER"),
    ("JONES", "MARY", "480 Elm Avenue", "Dallas", "TX", "75201", "214-555-0142",
     "Prefers email contact.", False, "exact duplicate of JONES, memo text too"),
    ("KOWALSKI", "ANNA", "", "", "", "", "", "", False, "blank fields"),
    ("KOWALSKI", "ANNA", "", "", "", "", "", "", False, "exact duplicate with blank fields"),
    ("SMITH", "JANE", "12 Oak Street", "Springfield", "IL", "62704", "217-555-0101", "", False,
     "same LAST and address as SMITH, another person"),
]


# (name, plz, city, country, phone, note, deleted)
KUNDEN_FIELDS = [
    ("NAME", "C", 20, 0),
    ("VORNAME", "C", 12, 0),
    ("STRASSE", "C", 22, 0),
    ("PLZ", "C", 5, 0),
    ("ORT", "C", 15, 0),
    ("NOTIZ", "M", 10, 0),
]
KUNDEN = [
    ("Müller", "Jürgen", "Königstraße 12", "50667", "Köln", "Stammkunde seit 1991, zahlt pünktlich.", False),
    ("Schäfer", "Günther", "Hauptstraße 3", "80331", "München", "", False),
    ("Müller", "Jürgen", "Königstraße 12", "50667", "Köln", "Stammkunde seit 1991, zahlt pünktlich.", False),
    ("Lefèvre", "Amélie", "Rue de la Paix 8", "75002", "Paris", "Préfère le courrier électronique.", False),
    ("Núñez", "José", "Calle Mayor 5", "28013", "Madrid", "", False),
    ("Lefèvre", "Amélie", "Rue de la Paix 8", "75002", "Paris", "", False),
    ("Øster", "Søren", "Strøget 20", "01050", "København", "", False),
    ("Schäfer", "Günter", "Hauptstraße 3", "80331", "München", "Rabatt 5 €.", False),
    ("Gonçalves", "João", "Rua Augusta 1", "11000", "Lisboa", "Œuvres complètes, 2 Bände.", False),
    ("Núñez", "José", "Calle Mayor 5", "28013", "Madrid", "", True),
]

WORLD_FIELDS = [
    ("NAME", "C", 24, 0),
    ("CITY", "C", 24, 0),
    ("COUNTRY", "C", 16, 0),
    ("POP", "N", 9, 0),
]
WORLD = [
    ("Иванов Пётр", "Москва", "Россия", "12506468", False),
    ("山田太郎", "東京", "日本", "13960000", False),
    ("Παπαδόπουλος", "Αθήνα", "Ελλάδα", "664046", False),
    ("Иванов Пётр", "Москва", "Россия", "12506468", False),
    ("Müller", "Zürich", "Schweiz", "421878", False),
    ("山田太郎", "東京", "日本", "13960000", False),
    ("Łukasz Wójcik", "Kraków", "Polska", "779115", False),
    ("Müller", "Zürich", "Schweiz", "421878", False),
]


def cp437(text):
    return text.encode("cp437")


def memo_file(notes, encoding="cp437"):
    """A dBASE III memo file and the block number of each note (0 = none)."""
    blocks = [b"\0" * 512]
    numbers = []
    for note in notes:
        if not note:
            numbers.append(0)
            continue
        numbers.append(len(blocks))
        data = note.encode(encoding) + b"\x1a\x1a"
        data += b"\0" * (-len(data) % 512)
        blocks += [data[i:i + 512] for i in range(0, len(data), 512)]
    header = bytearray(blocks[0])
    header[0:4] = struct.pack("<I", len(blocks))  # next free block
    header[16] = 0x03
    blocks[0] = bytes(header)
    return b"".join(blocks), numbers


def table(rows, version, fields=FIELDS, encoding="cp437", driver=0, memo_column=7, deleted_column=8):
    """The table and memo file images (None without a memo field); `driver`
    is the language driver byte (header offset 29)."""
    has_memo = any(kind == "M" for _, kind, _, _ in fields)
    memo, numbers = memo_file([r[memo_column] for r in rows] if has_memo else [], encoding)
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    head = struct.pack("<BBBBIHH", version, *STAMP, len(rows), header_length, record_length)
    head += b"\0" * 17 + bytes([driver]) + b"\0" * 2
    for name, kind, length, decimals in fields:
        head += cp437(name).ljust(11, b"\0") + cp437(kind) + b"\0" * 4
        head += bytes([length, decimals]) + b"\0" * 14
    head += b"\x0d"
    body = b""
    for i, row in enumerate(rows):
        block = numbers[i] if has_memo else 0
        # The memo field comes last.
        values = list(row[:len(fields) - 1 if has_memo else len(fields)])
        if has_memo:
            values.append(("%10d" % block) if block else "")
        record = b"*" if row[deleted_column] else b" "
        for (name, kind, length, _), value in zip(fields, values):
            data = value.encode(encoding)
            assert len(data) <= length, value
            record += data.rjust(length, b" ") if kind == "N" else data.ljust(length, b" ")
        assert len(record) == record_length
        body += record
    return head + body + b"\x1a", (memo if has_memo else None)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples")
    os.makedirs(folder, exist_ok=True)
    dbf, dbt = table(CUSTOMERS, 0x83)
    write(folder, "CUSTOMER.DBF", dbf)
    write(folder, "CUSTOMER.DBT", dbt)
    by_zip = sorted(CUSTOMERS, key=lambda r: r[5])  # stable: entry order within a ZIP
    dbf, dbt = table(by_zip, 0x83)
    write(folder, "CUSTZIP.DBF", dbf)
    write(folder, "CUSTZIP.DBT", dbt)
    kunden = sorted(KUNDEN, key=lambda r: r[3])
    dbf, dbt = table(kunden, 0x83, KUNDEN_FIELDS, "cp1252", 0x03, memo_column=5, deleted_column=6)
    write(folder, "KUNDEN.DBF", dbf)
    write(folder, "KUNDEN.DBT", dbt)
    world = sorted(WORLD, key=lambda r: r[1])
    dbf, _ = table(world, 0x03, WORLD_FIELDS, "utf-8", 0x00, deleted_column=4)
    write(folder, "WORLD.DBF", dbf)
    write(folder, "WORLD.cpg", b"UTF-8\n")


if __name__ == "__main__":
    main()
