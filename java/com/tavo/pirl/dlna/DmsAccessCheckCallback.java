package com.tavo.pirl.dlna;

import android.content.Context;

/** Decides a synchronous access check: 0 allows, 1 denies. */
public interface DmsAccessCheckCallback {
    int accessCheckByJavaSyncMethod(Context context, PirlNacAccessCheckInfo info);
}
