# Makes python_dbf_1251.dbf with Debian's python3-dbf, a DBF writer independent of ours:
#   /usr/bin/python3 tests/storage/dbf/data/make_python_dbf.py tests/storage/dbf/data/python_dbf_1251.dbf
import sys
import dbf

table = dbf.Table(sys.argv[1], 'NAME C(10); QTY N(8,2); CNT N(5,0); DAY D; OK L', codepage='cp1251')
table.open(dbf.READ_WRITE)
table.append(('Ёлка №1', 12.5, 7, dbf.Date(2024, 1, 31), True))
table.append(('abc', -3.25, -42, dbf.Date(1999, 12, 1), False))
table.append(('Удалена', 0, 0, None, None))
dbf.delete(table[2])
table.close()
