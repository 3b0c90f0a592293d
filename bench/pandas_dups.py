# Exact duplicate records of a dBASE table with pandas: read with dbfread,
# drop_duplicates over every field; prints the number of later duplicates.
import sys

import pandas as pd
from dbfread import DBF

table = DBF(sys.argv[1], char_decode_errors="replace")
frame = pd.DataFrame(iter(table))
kept = frame.drop_duplicates()
print(len(frame) - len(kept))
