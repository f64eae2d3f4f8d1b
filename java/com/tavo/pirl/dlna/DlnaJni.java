package com.tavo.pirl.dlna;

/**
 * The control point: lifecycle, device lists, the cache database and device queries.
 * Results are ints (0 success, -1 failure) unless declared otherwise; the detail of a failure
 * is read with dlnaGetLastError / dlnaGetLastErrorMsg.
 */
public class DlnaJni {
    public static native int dlnaStart(Object context, int mode);
    public static native int dlnaStop();
    public static native int dlnaIoctl(int request, int value);
    public static native int dlnaSetNwInterface(String name);
    public static native int dlnaSetEventPort(int first, int second);
    public static native int dlnaSetSoapNum(int count);
    public static native int dlnaSetProperty(String key, String value);
    public static native int dlnaSetXAvClientInfo(String av, String hn, String cn, String mn, String mv);
    public static native int dlnaSetXAvPhysicalUnitInfo(String pa, String pl);
    public static native int dlnaGetLastError(String udn);
    public static native String dlnaGetLastErrorMsg(String udn);
    public static native int dlnaUpdateDeviceList(DeviceListCallback callback);
    public static native int dlnaRefreshDmsList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaRefreshDmrList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaRefreshDeviceList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaClearAndRefreshDmsList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaClearAndRefreshDmrList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaClearAndRefreshDeviceList(DeviceListCallback callback, int mx, String target);
    public static native int dlnaIsExistServer(String udn);
    public static native int dlnaNotifyGenaEvents(PirlGenaObserver observer);

    /**
     * The cache database. The db object is called from inside these natives, on the calling
     * thread, while the library holds its device-list mutex and its lifetime lock: it must
     * never call a native itself (the mutex is not recursive, and a stop waits for the lock),
     * and it treats what it is handed as statements of the library only. dlnaGetWritableDatabase
     * takes a plain file name (no "/" or "..") inside the directory set by dlnaSetDbDir, which
     * must be set first. Rows of children and search have a unique _atm_id: clear a
     * container's rows before browsing it again, or the repeated rows are refused (the counts
     * are returned all the same). A handle is used from one thread at a time.
     */
    public static native int dlnaSetDbDir(String dir);
    public static native long dlnaGetWritableDatabase(String name, Object db);
    public static native int dlnaBeginTransaction(long db);
    public static native int dlnaEndTransaction(long db);
    public static native int dlnaCloseDatabase(long db);
    public static native int dlnaClearColumnCache();
    public static native BrowseResult dlnaBrowse(long db, String udn, String objectId, int flag, String filter,
                                                 int start, int count, String sort);
    public static native BrowseResult dlnaSearch(long db, String udn, String containerId, String criteria,
                                                 String filter, int start, int count, String sort);

    public static native DeviceMetadata dlnaGetDeviceMetadata(String udn);
    public static native String[] dlnaGetServices(String udn);
    public static native String[] dlnaGetActions(String udn, int service);
    public static native StateVariables dlnaGetStateVariables(String udn, int service);
    public static native long dlnaSubscribe(String udn, String serviceType);
    public static native int dlnaUnsubscribe(long subscription);
    public static native String[] dlnaGetSearchCapabilities(String udn);
    public static native String[] dlnaGetSortCapabilities(String udn);
    public static native int dlnaGetSystemUpdateID(String udn);
    public static native ProtocolInfo dlnaGetProtocolInfo(String udn);
    public static native int dlnaStartWfd(String udn, String objectId, String srcIp, int srcPort, int srcCp,
                                          String srcName, int srcAudioOnly, String sinkIp, int sinkPort, int sinkCp,
                                          String sinkName, int sinkAudioOnly, String secIp, int secPort, int secCp,
                                          String secName, String seamlessMode);
}
