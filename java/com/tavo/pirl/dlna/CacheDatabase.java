package com.tavo.pirl.dlna;

import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSetMetaData;
import java.sql.SQLException;
import java.sql.Statement;

/**
 * The control point's cache database over SQLite, the object an app hands to
 * DlnaJni.dlnaGetWritableDatabase. The library calls these methods from inside its natives;
 * the rules of that contract:
 * <ul>
 * <li>a method called from inside a native never calls a native itself;</li>
 * <li>it runs only the statements the library builds (every value in them is quoted by the
 * library); criteria, metadata and URLs that reach Java are data, never SQL text or paths to
 * follow;</li>
 * <li>it reports failures by its int results (0 is success) and never throws.</li>
 * </ul>
 * Opening creates the tables the library writes: children, metadata and search (one row per
 * DIDL-Lite object, columns added by the library as new properties appear) and cachemgr (one
 * row per cached Browse or Search, created here with addCacheEntry, updated by the library).
 */
public class CacheDatabase {
    private static final String OBJECT_COLUMNS =
        " _num_ INTEGER, _atm_parentID TEXT, _atm_restricted TEXT, dc_col_title TEXT, upnp_col_class TEXT )";
    private static final String[] TABLES = {
        "CREATE TABLE IF NOT EXISTS children ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE,"
            + OBJECT_COLUMNS,
        "CREATE TABLE IF NOT EXISTS metadata ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT,"
            + OBJECT_COLUMNS,
        "CREATE TABLE IF NOT EXISTS search ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE,"
            + OBJECT_COLUMNS,
        "CREATE TABLE IF NOT EXISTS cachemgr ( _id INTEGER PRIMARY KEY AUTOINCREMENT, _atm_id TEXT UNIQUE,"
            + " ID TEXT UNIQUE, CACHED_ITEMS INTEGER, TOTAL_MATCHES INTEGER, DATE INTEGER, UPDATE_ID TEXT,"
            + " HOST TEXT )",
    };

    private Connection mConnection;

    public int openDatabase(String path) {
        close();
        try {
            Class.forName("org.sqlite.JDBC");
            mConnection = DriverManager.getConnection("jdbc:sqlite:" + path);
            try (Statement statement = mConnection.createStatement()) {
                for (String table : TABLES) {
                    statement.execute(table);
                }
            }
            return 0;
        } catch (SQLException e) {
            close();
            return code(e);
        } catch (ClassNotFoundException | RuntimeException e) {
            close();
            return 1;
        }
    }

    public int simpleExec(String sql) {
        if (mConnection == null) {
            return 1;
        }
        try (Statement statement = mConnection.createStatement()) {
            statement.execute(sql);
            return 0;
        } catch (SQLException e) {
            return code(e);
        } catch (RuntimeException e) {
            return 1;
        }
    }

    /** 1 when the query's result has the column (case-insensitively), 0 when not, -1 on failure. */
    public int columnCount(String query, String column) {
        if (mConnection == null) {
            return -1;
        }
        try (PreparedStatement statement = mConnection.prepareStatement(query)) {
            ResultSetMetaData meta = statement.getMetaData();
            for (int i = 1; i <= meta.getColumnCount(); i++) {
                if (meta.getColumnName(i).equalsIgnoreCase(column)) {
                    return 1;
                }
            }
            return 0;
        } catch (SQLException | RuntimeException e) {
            return -1;
        }
    }

    public int insert(String sql) {
        if (mConnection == null) {
            return 1;
        }
        try (Statement statement = mConnection.createStatement()) {
            return statement.executeUpdate(sql) > 0 ? 0 : 1;
        } catch (SQLException e) {
            return code(e);
        } catch (RuntimeException e) {
            return 1;
        }
    }

    public int close() {
        if (mConnection == null) {
            return 0;
        }
        try {
            mConnection.close();
            return 0;
        } catch (SQLException e) {
            return code(e);
        } finally {
            mConnection = null;
        }
    }

    /** The app's own: keeps a cachemgr row for a Browse or Search key, which the library updates. */
    public int addCacheEntry(String key) {
        if (mConnection == null) {
            return 1;
        }
        try (PreparedStatement statement =
                 mConnection.prepareStatement("INSERT OR IGNORE INTO cachemgr ( ID ) VALUES ( ? )")) {
            statement.setString(1, key);
            statement.executeUpdate();
            return 0;
        } catch (SQLException e) {
            return code(e);
        }
    }

    /** The open connection, for the app's own queries; null when closed. */
    public Connection getConnection() {
        return mConnection;
    }

    private static int code(SQLException e) {
        return e.getErrorCode() != 0 ? e.getErrorCode() : 1;
    }
}
