package com.tavo.pirl.dlna;

import android.content.Context;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.List;

/**
 * Records what the status pump delivers, one line per call, and answers each call with the
 * next scripted value (0 once the script is used up). A scripted 99 throws instead.
 */
public class ScriptedDmsStatusCallback implements DmsStatusCallback {
    public static final int THROW = 99;
    private final List<String> seen = new ArrayList<>();
    private final ArrayDeque<Integer> answers = new ArrayDeque<>();
    public volatile Context lastContext;

    public synchronized void answer(int value) {
        answers.add(value);
    }

    public synchronized String[] seen() {
        return seen.toArray(new String[0]);
    }

    private synchronized int next(Context context, String line) {
        lastContext = context;
        seen.add(line);
        Integer value = answers.poll();
        if (value != null && value == THROW) {
            throw new IllegalStateException("scripted failure");
        }
        return value == null ? 0 : value;
    }

    @Override
    public int updateStatus(Context context, int status) {
        return next(context, "status " + status);
    }

    @Override
    public int updateAccessCheckInfo(Context context, PirlNacAccessCheckInfo info) {
        return next(context, "check " + info.mMethod + " " + info.mURI + " " + info.mClientMacAddress);
    }

    @Override
    public int updateAccessNotifyInfo(Context context, PirlNacAccessNotifyInfo info) {
        return next(context, "notify " + info.mLayer + " " + info.mStatus + " [" + info.mClientMacAddress + "] "
                + info.mClientIpAddress + " [" + info.mAvClientInfo + "] [" + info.mPhysicalUnitInfo + "]");
    }
}
