package com.tavo.pirl.dlna;

import static org.junit.Assert.assertEquals;

import java.io.File;
import java.nio.file.Files;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.Statement;

import org.junit.Test;

/**
 * The library and the VM's SQLite driver in one process: no symbol of the library stands in
 * for one of SQLite's, so the driver works as without it.
 */
public class SqliteBesideLibraryTest {
    @Test
    public void sqliteWorksWithTheLibraryLoaded() throws Exception {
        System.load(System.getProperty("pirl.library"));
        File dir = Files.createTempDirectory("pirl-jdbc").toFile();
        File file = new File(dir, "cache.db");
        CacheDatabase db = new CacheDatabase();
        try {
            assertEquals(0, db.openDatabase(file.getPath()));
            assertEquals(0, db.addCacheEntry("7.metadata"));
            for (int i = 0; i < 200; i++) { // enough to make SQLite allocate and free
                assertEquals(0, db.insert("INSERT INTO children ( _atm_id, dc_col_title ) VALUES ( '" + i
                                          + "', 'title " + i + " \uD83C\uDFB5' )"));
            }
            assertEquals(1, db.columnCount("SELECT * FROM children LIMIT 1", "DC_COL_TITLE"));
            assertEquals(0, DlnaJni.dlnaGetLastError("uuid:none")); // a native between the statements
            Connection connection = db.getConnection();
            try (Statement statement = connection.createStatement();
                 ResultSet rows = statement.executeQuery(
                     "SELECT count(*), max(dc_col_title) FROM children WHERE dc_col_title LIKE 'title%'")) {
                rows.next();
                assertEquals(200, rows.getInt(1));
                assertEquals("title 99 \uD83C\uDFB5", rows.getString(2));
            }
            try (PreparedStatement statement =
                     connection.prepareStatement("SELECT count(*) FROM cachemgr WHERE ID = ?")) {
                statement.setString(1, "7.metadata");
                try (ResultSet rows = statement.executeQuery()) {
                    rows.next();
                    assertEquals(1, rows.getInt(1));
                }
            }
        } finally {
            db.close();
            file.delete();
            dir.delete();
        }
    }
}
