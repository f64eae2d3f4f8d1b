package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.List;

/** Keeps every GENA event it was handed (null included), in order. */
public class RecordingGenaObserver implements PirlGenaObserver {
    public final List<PirlGenaEvent> events = new ArrayList<>();

    @Override
    public synchronized void notifyListeners(PirlGenaEvent event) {
        events.add(event);
    }

    public synchronized int size() {
        return events.size();
    }

    public synchronized PirlGenaEvent get(int i) {
        return events.get(i);
    }
}
