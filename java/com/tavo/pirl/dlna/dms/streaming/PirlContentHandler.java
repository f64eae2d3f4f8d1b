package com.tavo.pirl.dlna.dms.streaming;

/**
 * The content of one streaming request. The URL it was made for is data: a handler never
 * follows it as a path without checking it against its own content.
 */
public abstract class PirlContentHandler {
    public long mNativeObjectPointer;

    public abstract void setCallback(PirlContentHandlerCallback callback);
    public abstract int open(int openMode, int httpVersion, int transferMode, long contentLength, String clientIp,
                             int clientPort, String clientMac, String xAvClientInfo, String xAvPhysicalUnitInfo);
    public abstract int close();
    public abstract int read(byte[] buffer);
    public abstract int write(byte[] buffer);
    public abstract int updateRes(int res);
    public abstract boolean isSeekable(int mode);
    public abstract ByteSeekParam byteSeek(long start, long end);
    public abstract TimeSeekParam timeSeek(long startMSec, long endMSec, long startPoint, long endPoint);
    public abstract String get4thField();
    public abstract String getContentType();
    public abstract boolean continuesToReceive();
    public abstract long getFileLength();

    public native int startUpload(String url);
    public native int uploadSucceeded(long size);
    public native int uploadFailed();
}
