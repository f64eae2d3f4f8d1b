package com.tavo.pirl.dlna;

import com.tavo.pirl.dlna.dms.streaming.ByteSeekParam;
import com.tavo.pirl.dlna.dms.streaming.PirlContentHandler;
import com.tavo.pirl.dlna.dms.streaming.PirlContentHandlerCallback;
import com.tavo.pirl.dlna.dms.streaming.TimeSeekParam;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.RandomAccessFile;

/** The content of one request of TestContentHandlerFactory. */
public class TestContentHandler extends PirlContentHandler
{
    private static final int POST = 12;
    private static final int LINK_PROTECTED = 0x10000;

    private final TestContentHandlerFactory factory;
    private final String url;
    private TestContentHandlerFactory.Item item;
    private RandomAccessFile file;
    private FileOutputStream upload;
    private String uploadPath;
    private long position;
    private long last = -1;
    private long written;
    public volatile int startUploadResult = -1;
    public volatile int uploadSucceededResult = -1;

    TestContentHandler(TestContentHandlerFactory factory, String url)
    {
        this.factory = factory;
        this.url = url;
    }

    @Override
    public void setCallback(PirlContentHandlerCallback callback)
    {
        factory.record("setCallback=" + (callback != null));
    }

    @Override
    public int open(int openMode, int httpVersion, int transferMode, long contentLength, String clientIp,
                    int clientPort, String clientMac, String xAvClientInfo, String xAvPhysicalUnitInfo)
    {
        factory.record("open=" + openMode + "," + contentLength + "," + clientIp + "," + xAvClientInfo);
        if (openMode == POST) {
            if (factory.uploadSucceededFirst) {
                factory.record("uploadSucceeded=" + uploadSucceeded(0));
            }
            String asked = factory.startUploadUrl != null ? factory.startUploadUrl : url;
            startUploadResult = startUpload(asked);
            factory.record("startUpload=" + startUploadResult);
            if (startUploadResult != 0 && !factory.ignoreStartUpload) {
                return 403;
            }
            if (factory.startUploadTwice) {
                factory.record("startUpload2=" + startUpload(url + "-other"));
            }
            int q = url.indexOf('?');
            uploadPath = q < 0 ? url : url.substring(0, q);
            factory.opened.incrementAndGet();
            return 1001;
        }
        String id = TestContentHandlerFactory.objectId(url);
        item = id != null ? factory.items.get(id) : null;
        if (item == null) {
            return 404;
        }
        // The path must be the object's own file, whatever the request path said.
        try {
            file = new RandomAccessFile(new File(item.path), "r");
        } catch (IOException e) {
            return 404;
        }
        int result = factory.openResult;
        result = result == LINK_PROTECTED || result == 0 || result >= 100 ? result : 1001;
        if (result == LINK_PROTECTED || result == 0 || result == 1000 || result == 1001) {
            factory.opened.incrementAndGet();
        }
        return result;
    }

    @Override
    public int close()
    {
        factory.record("close");
        try {
            if (file != null) {
                file.close();
            }
            if (upload != null) {
                upload.close();
            }
        } catch (IOException e) {
            return 500;
        } finally {
            factory.closed.incrementAndGet();
        }
        return 0;
    }

    @Override
    public int read(byte[] buffer)
    {
        factory.record("read");
        switch (factory.readMode) {
        case OVERSIZE:
            return 70000;
        case THROW:
            throw new IllegalStateException("read refused");
        default:
            break;
        }
        try {
            long end = last >= 0 ? last + 1 : file.length();
            int n = (int) Math.min(buffer.length, end - position);
            if (n <= 0) {
                return 0;
            }
            file.seek(position);
            int got = file.read(buffer, 0, n);
            if (got > 0) {
                position += got;
            }
            return got < 0 ? 0 : got;
        } catch (IOException e) {
            return -100;
        }
    }

    @Override
    public int write(byte[] buffer)
    {
        factory.record("write=" + buffer.length);
        switch (factory.writeMode) {
        case ZERO:
            return 0;
        case TOO_MANY:
            return buffer.length + 1;
        case THROW:
            throw new IllegalStateException("write refused");
        default:
            break;
        }
        try {
            if (upload == null) {
                upload = new FileOutputStream(uploadPath);
            }
            upload.write(buffer);
            written += buffer.length;
            return buffer.length;
        } catch (IOException e) {
            return -1;
        }
    }

    @Override
    public int updateRes(int res)
    {
        factory.record("updateRes=" + res);
        if (res != 0) {
            return uploadFailed() == 0 ? 0 : 10001;
        }
        uploadSucceededResult = uploadSucceeded(written);
        return uploadSucceededResult;
    }

    @Override
    public boolean isSeekable(int mode)
    {
        return true;
    }

    @Override
    public ByteSeekParam byteSeek(long start, long end)
    {
        factory.record("byteSeek=" + start + "," + end);
        ByteSeekParam p = new ByteSeekParam();
        long length = getFileLength();
        p.startPoint = start;
        p.endPoint = end < 0 || end >= length ? length - 1 : end;
        position = p.startPoint;
        last = p.endPoint;
        return p;
    }

    @Override
    public TimeSeekParam timeSeek(long startMSec, long endMSec, long startPoint, long endPoint)
    {
        factory.record("timeSeek=" + startMSec + "," + endMSec);
        TimeSeekParam p = new TimeSeekParam();
        long length = getFileLength();
        p.startMSec = startMSec;
        p.endMSec = endMSec;
        p.startPoint = Math.min(length - 1, startMSec * item.bytesPerSecond / 1000);
        p.endPoint = endMSec < 0 ? length - 1 : Math.min(length - 1, endMSec * item.bytesPerSecond / 1000 - 1);
        position = p.startPoint;
        last = p.endPoint;
        return p;
    }

    @Override
    public String get4thField()
    {
        return "DLNA.ORG_OP=11;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    }

    @Override
    public String getContentType()
    {
        String type = factory.contentType;
        return type != null ? type : item != null ? item.mimeType : "application/octet-stream";
    }

    @Override
    public boolean continuesToReceive()
    {
        return true;
    }

    @Override
    public long getFileLength()
    {
        try {
            return file != null ? file.length() : 0;
        } catch (IOException e) {
            return -1;
        }
    }
}
