package com.tavo.pirl.dlna;

/** Keeps the last device-list snapshot it was handed and answers with a set value. */
public class RecordingDeviceListCallback implements DeviceListCallback {
    public int calls;
    public int result = 42;
    public int count = -1;
    public String[] udns;
    public String[] names;
    public String[] types;
    public int[] states;
    public int[] errors;

    @Override
    public synchronized int notifyDeviceListChanged(int count, String[] udns, String[] names, String[] types,
                                                    int[] states, int[] errors) {
        ++calls;
        this.count = count;
        this.udns = udns;
        this.names = names;
        this.types = types;
        this.states = states;
        this.errors = errors;
        return result;
    }

    /** The state of the device in the last snapshot, or 0 when it is not listed. */
    public synchronized int stateOf(String udn) {
        for (int i = 0; udns != null && i < udns.length; ++i) {
            if (udns[i].equals(udn)) {
                return states[i];
            }
        }
        return 0;
    }

    public synchronized String nameOf(String udn) {
        for (int i = 0; udns != null && i < udns.length; ++i) {
            if (udns[i].equals(udn)) {
                return names[i];
            }
        }
        return null;
    }
}
