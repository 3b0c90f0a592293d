#!/usr/bin/python3
"""Writes the code page test tables of this folder with third-party writers:
python3-dbf (dBASE III with memo, language driver bytes 03, 02 and 65 hex for
1252, 850 and 866), shapelib's dbfcreate/dbfadd (57 hex, ANSI) and GDAL's
ogr2ogr (UTF-8 with a .cpg file). Run with Debian's python3 (python3-dbf,
shapelib, gdal-bin); header dates are fixed with faketime when it is there.

    cd tests/data/codepage && ./generate.py
"""
import csv
import os
import shutil
import subprocess
import sys

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))
# The whole script runs again under faketime; the writers inherit its clock.
CLOCK = ["faketime", "2026-03-14 10:00:00"] if shutil.which("faketime") else []

# LAST, FIRST, CITY, memo: records 1 and 2 are duplicates on LAST and CITY.
PEOPLE = {
    "cp1252": [("Müller", "José", "Köln", "Café au lait, Straße 5, 12 €"),
               ("Müller", "José", "Köln", ""),
               ("Nuñez", "Zoë", "Málaga", "Œuvre complète"),
               ("Øster", "Åse", "Århus", "")],
    "cp850": [("Müller", "Ångström", "Zürich", "Größe: 5 × 7"),
              ("Müller", "Ångström", "Zürich", ""),
              ("Ñandú", "Ça", "Besançon", "")],
    "cp866": [("Иванов", "Пётр", "Москва", "Улица Пушкина, дом 5"),
              ("Иванов", "Пётр", "Москва", ""),
              ("Сидоров", "Анна", "Киев", "")],
}


def pydbf(name, codepage):
    path = os.path.join(HERE, name)
    for ext in (".DBF", ".DBT"):
        if os.path.exists(path + ext):
            os.remove(path + ext)
    table = dbf.Table(path + ".DBF", "last C(15); first C(12); city C(15); notes M",
                      dbf_type="db3", codepage=codepage)
    table.open(dbf.READ_WRITE)
    for last, first, city, notes in PEOPLE[codepage]:
        rec = {"last": last, "first": first, "city": city}
        if notes:
            rec["notes"] = notes
        table.append(rec)
    table.close()


def shapelib(name):
    path = os.path.join(HERE, name + ".dbf")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["dbfcreate", path, "-s", "LAST", "15", "-s", "FIRST", "12",
                            "-s", "CITY", "15"], check=True)
    for last, first, city, _ in PEOPLE["cp1252"]:
        # dbfadd stores its arguments' bytes as they are: 1252 text.
        subprocess.run([b"dbfadd", path.encode(), last.encode("cp1252"),
                                first.encode("cp1252"), city.encode("cp1252")], check=True)


def gdal(name):
    rows = [("Müller", "José", "Köln"), ("Müller", "José", "Köln"),
            ("Иванов", "Пётр", "Москва"), ("東京", "太郎", "大阪府大阪市"),
            ("Jose\u0301", "Zoë", "Köln")]
    work = os.path.join(HERE, "gdal-work")
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, name + ".csv")
    with open(src, "w", newline="", encoding="utf-8") as fh:
        w = csv.writer(fh)
        w.writerow(["LAST", "FIRST", "CITY"])
        w.writerows(rows)
    with open(src[:-4] + ".csvt", "w") as fh:
        fh.write('"String(20)","String(12)","String(20)"\n')
    for ext in (".dbf", ".cpg"):
        if os.path.exists(os.path.join(HERE, name + ext)):
            os.remove(os.path.join(HERE, name + ext))
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8",
                            os.path.join(HERE, name + ".dbf"), src], check=True)
    shutil.rmtree(work)


def main():
    if CLOCK and not os.environ.get("TWINX_CLOCK_FIXED"):
        os.environ["TWINX_CLOCK_FIXED"] = "1"
        os.execvp(CLOCK[0], CLOCK + [sys.executable] + sys.argv)
    pydbf("PD1252", "cp1252")
    pydbf("PD850", "cp850")
    pydbf("PD866", "cp866")
    shapelib("SHP1252")
    gdal("GDALUTF8")


if __name__ == "__main__":
    sys.exit(main())
