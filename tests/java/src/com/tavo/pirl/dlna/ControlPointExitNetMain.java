package com.tavo.pirl.dlna;

/**
 * A process that leaves with System.exit while its control point runs and pump threads wait:
 * it must end with status 0 (run in a private network namespace).
 */
public final class ControlPointExitNetMain {
    private ControlPointExitNetMain() {}

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("pirl.library"));
        DlnaJni.dlnaSetNwInterface("lo");
        if (DlnaJni.dlnaStart(null, 3) != 0) {
            System.exit(3);
        }
        RecordingDeviceListCallback callback = new RecordingDeviceListCallback();
        RecordingGenaObserver observer = new RecordingGenaObserver();
        Thread list = new Thread(() -> {
            while (DlnaJni.dlnaUpdateDeviceList(callback) != 0) {
            }
        });
        Thread gena = new Thread(() -> {
            while (DlnaJni.dlnaNotifyGenaEvents(observer) != 0) {
            }
        });
        list.setDaemon(true);
        gena.setDaemon(true);
        list.start();
        gena.start();
        Thread.sleep(300);
        System.exit(0);
    }
}
