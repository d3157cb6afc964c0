"""Prints the first sheet of a workbook as JSON, one list of cells a row, as
openpyxl reads it: {"s": text}, {"n": number}, {"d": "yyyy-mm-dd", "f": format}
or null for an empty cell. Used by the spreadsheet tests to read back what
the program wrote.
"""
import datetime
import json
import sys

import openpyxl


def cell(c):
    v = c.value
    if v is None:
        return None
    if isinstance(v, datetime.datetime):
        return {"d": v.strftime("%Y-%m-%d"), "f": c.number_format}
    if isinstance(v, bool):
        return {"b": v}
    if isinstance(v, (int, float)):
        return {"n": v, "f": c.number_format}
    return {"s": str(v)}


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    ws = wb.worksheets[0]
    rows = [[cell(c) for c in row] for row in ws.iter_rows()]
    json.dump({"sheets": len(wb.worksheets), "rows": rows}, sys.stdout)


main()
