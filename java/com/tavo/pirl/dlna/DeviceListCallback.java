package com.tavo.pirl.dlna;

/** Receives the device list from the list pump, on the thread that called the pump. */
public interface DeviceListCallback {
    int notifyDeviceListChanged(int count, String[] udns, String[] names, String[] types, int[] states,
                                int[] errors);
}
