package com.tavo.pirl.dlna.bench;

import com.tavo.pirl.dlna.CacheDatabase;

/** The baseline of the cache benchmark: the same rows inserted by Java itself over JDBC. */
public final class CacheInsertBaseline {
    private CacheInsertBaseline() {}

    /** Runs the statements in one transaction; the number that stored their row. */
    public static int insertAll(CacheDatabase db, String[] statements) {
        db.simpleExec("BEGIN");
        int stored = 0;
        for (String sql : statements) {
            if (db.insert(sql) == 0) {
                stored++;
            }
        }
        db.simpleExec("COMMIT");
        return stored;
    }
}
