package com.tavo.pirl.dlna;

import com.tavo.pirl.dlna.dms.streaming.PirlContentHandler;
import com.tavo.pirl.dlna.dms.streaming.PirlContentHandlerFactory;
import java.nio.charset.StandardCharsets;
import java.io.ByteArrayOutputStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The test app's content-handler factory: serves the files of known media objects, found by
 * the object id in the content URL's query and never by the URL's path, and takes uploads only
 * where the library's startUpload accepted them. The public fields script misbehaviour.
 */
public class TestContentHandlerFactory implements PirlContentHandlerFactory
{
    /** One known media object: its file, MIME type and constant byte rate for time seeks. */
    public static final class Item {
        public final String path;
        public final String mimeType;
        public final long bytesPerSecond;

        Item(String path, String mimeType, long bytesPerSecond)
        {
            this.path = path;
            this.mimeType = mimeType;
            this.bytesPerSecond = bytesPerSecond;
        }
    }

    public enum ReadMode { NORMAL, OVERSIZE, THROW }
    public enum WriteMode { NORMAL, ZERO, TOO_MANY, THROW }

    public volatile int openResult = 1001;
    public volatile ReadMode readMode = ReadMode.NORMAL;
    public volatile WriteMode writeMode = WriteMode.NORMAL;
    public volatile String contentType; // replaces the item's MIME type when set
    public volatile String startUploadUrl; // the URL given to startUpload instead of the request's
    public volatile boolean ignoreStartUpload; // goes on with an upload that startUpload refused
    public volatile boolean uploadSucceededFirst; // calls uploadSucceeded before startUpload
    public volatile boolean startUploadTwice; // asks startUpload a second time, for another URL
    public volatile boolean returnNull;

    final Map<String, Item> items = new ConcurrentHashMap<>();
    private final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    public volatile TestContentHandler last;
    final AtomicInteger opened = new AtomicInteger();
    final AtomicInteger closed = new AtomicInteger();

    /** True when every handler whose open succeeded has been closed. */
    public boolean settled()
    {
        return opened.get() == closed.get();
    }

    public void addItem(String objectId, String path, String mimeType, long bytesPerSecond)
    {
        items.put(objectId, new Item(path, mimeType, bytesPerSecond));
    }

    /** Every call of every handler, in order, as "name" or "name=value". */
    public String[] calls()
    {
        synchronized (calls) {
            return calls.toArray(new String[0]);
        }
    }

    public void clearCalls()
    {
        calls.clear();
    }

    void record(String call)
    {
        calls.add(call);
    }

    @Override
    public PirlContentHandler createContentHandler(String url)
    {
        record("create");
        if (returnNull) {
            return null;
        }
        TestContentHandler handler = new TestContentHandler(this, url);
        last = handler;
        return handler;
    }

    /** The object id of a content URL: the first field of its percent-encoded query. */
    static String objectId(String url)
    {
        int q = url.indexOf('?');
        if (q < 0) {
            return null;
        }
        String decoded = percentDecode(url.substring(q + 1));
        String[] fields = decoded.split("!", -1);
        return fields.length >= 8 && !fields[1].isEmpty() ? fields[1] : null;
    }

    static String percentDecode(String text)
    {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        for (int i = 0; i < bytes.length; ++i) {
            if (bytes[i] == '%' && i + 2 < bytes.length) {
                int hi = Character.digit(bytes[i + 1], 16);
                int lo = Character.digit(bytes[i + 2], 16);
                if (hi >= 0 && lo >= 0) {
                    out.write(hi * 16 + lo);
                    i += 2;
                    continue;
                }
            }
            out.write(bytes[i]);
        }
        return new String(out.toByteArray(), StandardCharsets.UTF_8);
    }
}
