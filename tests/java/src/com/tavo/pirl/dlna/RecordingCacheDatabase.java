package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A cache database for tests: records every call as "method: argument", and answers a
 * method with a chosen result, or by throwing, instead of the real database. Like the real
 * one, it never calls a native.
 */
public class RecordingCacheDatabase extends CacheDatabase {
    public final List<String> calls = new ArrayList<>();
    private final Map<String, Integer> mResults = new HashMap<>();
    private final Map<String, Integer> mThrows = new HashMap<>();

    /** Every later call of method returns result without reaching the database. */
    public void answer(String method, int result) {
        mResults.put(method, result);
    }

    /** The next count calls of method throw. */
    public void throwOn(String method, int count) {
        mThrows.put(method, count);
    }

    public String[] callList() {
        return calls.toArray(new String[0]);
    }

    private Integer before(String method, String argument) {
        calls.add(method + ": " + argument);
        Integer left = mThrows.get(method);
        if (left != null && left > 0) {
            mThrows.put(method, left - 1);
            throw new IllegalStateException("chosen failure of " + method);
        }
        return mResults.get(method);
    }

    @Override
    public int openDatabase(String path) {
        Integer r = before("openDatabase", path);
        return r != null ? r : super.openDatabase(path);
    }

    @Override
    public int simpleExec(String sql) {
        Integer r = before("simpleExec", sql);
        return r != null ? r : super.simpleExec(sql);
    }

    @Override
    public int columnCount(String query, String column) {
        Integer r = before("columnCount", query + " | " + column);
        return r != null ? r : super.columnCount(query, column);
    }

    @Override
    public int insert(String sql) {
        Integer r = before("insert", sql);
        return r != null ? r : super.insert(sql);
    }

    @Override
    public int close() {
        int closed = super.close(); // the real database is closed even when the call throws
        Integer r = before("close", "");
        return r != null ? r : closed;
    }
}
