package com.tavo.pirl.dlna;

/** Receives GENA events from the event pump, on the thread that called the pump. */
public interface PirlGenaObserver {
    void notifyListeners(PirlGenaEvent event);
}
