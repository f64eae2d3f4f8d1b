package com.tavo.pirl.dlna;

/** Asks the library about the event's device from inside the observer, as an app may. */
public class NativeCallingGenaObserver extends RecordingGenaObserver {
    public int exists = -1;
    public int mode = -1;

    @Override
    public synchronized void notifyListeners(PirlGenaEvent event) {
        exists = event != null ? DlnaJni.dlnaIsExistServer(event.mUdn) : -1;
        mode = DlnaJni.dlnaIoctl(2, 0);
        super.notifyListeners(event);
    }
}
