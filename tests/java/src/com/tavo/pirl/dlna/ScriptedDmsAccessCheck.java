package com.tavo.pirl.dlna;

import android.content.Context;
import java.util.ArrayList;
import java.util.List;

/**
 * Decides access checks as scripted: a URI "/verdict/N..." gets N, any other the default
 * verdict; every answer waits delayMs first, and a verdict of 99 throws instead.
 */
public class ScriptedDmsAccessCheck implements DmsAccessCheckCallback {
    public static final int THROW = 99;
    public volatile int verdict = -1;
    public volatile long delayMs = 0;
    private final List<PirlNacAccessCheckInfo> infos = new ArrayList<>();

    public synchronized PirlNacAccessCheckInfo[] infos() {
        return infos.toArray(new PirlNacAccessCheckInfo[0]);
    }

    @Override
    public int accessCheckByJavaSyncMethod(Context context, PirlNacAccessCheckInfo info) {
        synchronized (this) {
            infos.add(info);
        }
        int answer = verdict;
        if (info.mURI != null && info.mURI.startsWith("/verdict/")) {
            answer = Integer.parseInt(info.mURI.substring(9, 10));
        }
        if (delayMs > 0) {
            try {
                Thread.sleep(delayMs);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        if (answer == THROW) {
            throw new IllegalStateException("scripted failure");
        }
        return answer;
    }
}
