package com.tavo.pirl.dlna;

import android.content.Context;

/** Receives the media server's status and access reports from its pump. */
public interface DmsStatusCallback {
    int updateStatus(Context context, int status);
    int updateAccessCheckInfo(Context context, PirlNacAccessCheckInfo info);
    int updateAccessNotifyInfo(Context context, PirlNacAccessNotifyInfo info);
}
