"""What the user keeps: the library database, read read-only while the application may still write it."""

import os
import sqlite3


class Library:
    def __init__(self, data_folder):
        self.path = os.path.join(data_folder, "quillora.sqlite")

    def exists(self):
        return os.path.exists(self.path)

    def rows(self, sql, *parameters):
        connection = sqlite3.connect(f"file:{self.path}?mode=ro", uri=True, timeout=10)
        try:
            connection.row_factory = sqlite3.Row
            return [dict(row) for row in connection.execute(sql, parameters)]
        finally:
            connection.close()

    def value(self, sql, *parameters):
        found = self.rows(sql, *parameters)
        return next(iter(found[0].values())) if found else None

    def count(self, table, where="1", *parameters):
        return self.value(f"SELECT count(*) FROM {table} WHERE {where}", *parameters)
