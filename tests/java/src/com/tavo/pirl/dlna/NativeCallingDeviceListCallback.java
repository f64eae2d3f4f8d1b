package com.tavo.pirl.dlna;

/** Asks the library about every device it is handed, as an app may from inside its callback. */
public class NativeCallingDeviceListCallback extends RecordingDeviceListCallback {
    public int listed = -1;
    public int mode = -1;

    @Override
    public synchronized int notifyDeviceListChanged(int count, String[] udns, String[] names, String[] types,
                                                    int[] states, int[] errors) {
        listed = 0;
        for (String udn : udns) {
            listed += DlnaJni.dlnaIsExistServer(udn);
        }
        mode = DlnaJni.dlnaIoctl(2, 0);
        return super.notifyDeviceListChanged(count, udns, names, types, states, errors);
    }
}
