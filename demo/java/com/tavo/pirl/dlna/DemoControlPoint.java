package com.tavo.pirl.dlna;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.ResultSet;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The demo's application control point, as an app runs it through libpirl.so: started on one
 * interface, its device-list pump on a thread of its own, the media server's tree browsed and
 * searched into the SQLite cache and read back with SQL, one song streamed with a byte range,
 * one video with a time seek, and one file uploaded (CreateObject, then the POST to its
 * importUri). Prints each step; exits 1 naming the step that failed.
 */
public final class DemoControlPoint
{
    /** The song titles the demo's server publishes, as its app wrote them. */
    static final String[] SONGS = {
        "Say \"Hello\" & <Goodbye>", "Café Ünïcode", "Rock 🎸 Night", "日本の歌", "Plain Song",
        "Tom's <b>Bold</b> Tune"};

    private static volatile String serverUdn;
    private static final java.util.Set<String> seen = java.util.concurrent.ConcurrentHashMap.newKeySet();

    private DemoControlPoint() {}

    private static void fail(String step, String why)
    {
        System.out.println("cp: FAILED at step " + step + ": " + why);
        DlnaJni.dlnaStop();
        System.exit(1);
    }

    private static void usage()
    {
        System.out.println("usage: DemoControlPoint --interface NAME --db DIR --media DIR --upload FILE");
    }

    private static final DeviceListCallback LIST = (count, udns, names, types, states, errors) ->
    {
        for (int i = 0; i < count; ++i) {
            if (!seen.contains(udns[i] + states[i])) {
                seen.add(udns[i] + states[i]);
                System.out.println("cp: device list: " + names[i] + " " + udns[i] + " " + types[i] +
                                   " state " + states[i] + " error " + errors[i]);
            }
            if (types[i] != null && types[i].contains(":MediaServer:") && states[i] == 1 &&
                serverUdn == null) {
                serverUdn = udns[i];
            }
        }
        return 0;
    };

    static List<String[]> rows(Connection c, String sql) throws Exception
    {
        List<String[]> out = new ArrayList<>();
        try (Statement s = c.createStatement(); ResultSet r = s.executeQuery(sql)) {
            int n = r.getMetaData().getColumnCount();
            while (r.next()) {
                String[] row = new String[n];
                for (int k = 0; k < n; ++k) {
                    row[k] = r.getString(k + 1);
                }
                out.add(row);
            }
        }
        return out;
    }

    static String unescape(String s)
    {
        return s.replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&quot;", "\"")
            .replace("&apos;", "'")
            .replace("&amp;", "&");
    }

    static String xml(String s)
    {
        return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
    }

    static byte[] read(HttpURLConnection c) throws Exception
    {
        try (InputStream in = c.getInputStream()) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            in.transferTo(out);
            return out.toByteArray();
        }
    }

    static HttpURLConnection open(String url) throws Exception
    {
        HttpURLConnection c = (HttpURLConnection) new URL(url).openConnection();
        c.setConnectTimeout(5000);
        c.setReadTimeout(10000);
        return c;
    }

    public static void main(String[] args) throws Exception
    {
        String nwif = null, dbDir = null, media = null, upload = null;
        for (int i = 0; i < args.length; ++i) {
            if (args[i].equals("--help")) {
                usage();
                return;
            }
            if (i + 1 >= args.length) {
                usage();
                System.exit(2);
            }
            switch (args[i]) {
            case "--interface":
                nwif = args[++i];
                break;
            case "--db":
                dbDir = args[++i];
                break;
            case "--media":
                media = args[++i];
                break;
            case "--upload":
                upload = args[++i];
                break;
            default:
                usage();
                System.exit(2);
            }
        }
        if (nwif == null || dbDir == null || media == null || upload == null) {
            usage();
            System.exit(2);
        }
        System.load(System.getProperty("pirl.library"));

        // discovery
        DlnaJni.dlnaSetNwInterface(nwif);
        DlnaJni.dlnaSetEventPort(40621, 0);
        int started = DlnaJni.dlnaStart(null, 1);
        System.out.println("cp: started on " + nwif + " (" + started + ")");
        if (started != 0) {
            fail("discovery", "dlnaStart " + started);
        }
        Thread pump = new Thread(() -> {
            while (DlnaJni.dlnaUpdateDeviceList(LIST) != 0) {
            }
        });
        pump.setDaemon(true);
        pump.start();
        for (int i = 0; i < 60 && serverUdn == null; ++i) {
            DlnaJni.dlnaRefreshDmsList(LIST, 1, null);
            Thread.sleep(500);
        }
        if (serverUdn == null) {
            fail("discovery", "no media server listed");
        }
        String udn = serverUdn;

        // browse and search into the cache
        CacheDatabase db = new CacheDatabase();
        DlnaJni.dlnaSetDbDir(dbDir);
        long handle = DlnaJni.dlnaGetWritableDatabase("demo", db);
        if (handle == 0) {
            fail("browse", "no cache database");
        }
        String[] browsed = {"0", "MusicRoot", "AllMusicTracks", "AllVideos"};
        for (String id : browsed) {
            db.addCacheEntry(id);
        }
        db.addCacheEntry("0.search");
        DlnaJni.dlnaBeginTransaction(handle);
        for (String id : browsed) {
            BrowseResult r = DlnaJni.dlnaBrowse(handle, udn, id, 1, "*", 0, 50, "");
            if (r == null || r.getResult() != 0) {
                fail("browse",
                     id + ": " + (r == null ? "null, " + DlnaJni.dlnaGetLastErrorMsg(udn) : r.getResult()));
            }
            System.out.println("cp: Browse " + id + ": " + r.getNumberReturned() + " of " +
                               r.getTotalMatches());
        }
        String criteria = "upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"o\"";
        BrowseResult s = DlnaJni.dlnaSearch(handle, udn, "0", criteria, "*", 0, 50, "");
        if (s == null || s.getResult() != 0) {
            fail("search", s == null ? "null, " + DlnaJni.dlnaGetLastErrorMsg(udn) : "" + s.getResult());
        }
        System.out.println("cp: Search " + criteria + ": " + s.getNumberReturned() + " of " +
                           s.getTotalMatches());
        DlnaJni.dlnaEndTransaction(handle);

        // the rows, read back with SQL
        Connection c = db.getConnection();
        List<String> columns = new ArrayList<>();
        for (String[] col : rows(c, "PRAGMA table_info(children)")) {
            columns.add(col[1]);
        }
        String res = columns.contains("res") ? "res" : null;
        System.out.println("cp: SQL: children columns " + columns);
        List<String> titles = new ArrayList<>();
        String songUrl = null, videoUrl = null;
        for (String[] row :
             rows(c, "SELECT _atm_parentID, _atm_id, dc_col_title, upnp_col_class" +
                         (res != null ? ", res" : "") + " FROM children ORDER BY _atm_parentID, _num_")) {
            System.out.println("cp: SQL: children " + row[0] + " | " + row[1] + " | " + row[2] + " | " +
                               row[3]);
            if (row[0].equals("AllMusicTracks")) {
                titles.add(row[2]);
                if (songUrl == null && res != null) {
                    songUrl = row[4];
                }
            }
            if (row[0].equals("AllVideos") && videoUrl == null && res != null) {
                videoUrl = row[4];
            }
        }
        if (!titles.equals(Arrays.asList(SONGS))) {
            fail("sql", "titles " + titles + ", expected " + Arrays.asList(SONGS));
        }
        System.out.println("cp: SQL: the song titles arrived intact (quotes, markup, non-ASCII, emoji)");
        List<String[]> found = rows(c, "SELECT dc_col_title FROM search WHERE __search_container_id__='0'");
        System.out.println("cp: SQL: search rows " + found.size());
        for (String[] row : found) {
            System.out.println("cp: SQL: search | " + row[0]);
        }
        if (found.isEmpty()) {
            fail("sql", "no search rows");
        }
        if (songUrl == null || videoUrl == null) {
            fail("sql", "no res URL in the rows");
        }

        // a byte range of the first song, compared with its file
        HttpURLConnection r = open(songUrl);
        r.setRequestProperty("Range", "bytes=100-599");
        int code = r.getResponseCode();
        byte[] got = code == 206 ? read(r) : new byte[0];
        byte[] file = Files.readAllBytes(Paths.get(media, "music", "1.mp3"));
        boolean same = got.length == 500 && Arrays.equals(got, Arrays.copyOfRange(file, 100, 600));
        System.out.println("cp: stream: Range bytes=100-599 of " + SONGS[0] + ": HTTP " + code + ", " +
                           r.getHeaderField("Content-Range") + ", " + got.length + " bytes" +
                           (same ? ", equal to the file's" : ", NOT the file's"));
        if (!same) {
            fail("range", "HTTP " + code + ", " + got.length + " bytes");
        }

        // a time seek into the first video
        HttpURLConnection t = open(videoUrl);
        t.setRequestProperty("TimeSeekRange.dlna.org", "npt=2.000-");
        t.setRequestProperty("transferMode.dlna.org", "Streaming");
        code = t.getResponseCode();
        got = code / 100 == 2 ? read(t) : new byte[0];
        long videoSize = Files.size(Paths.get(media, "video", "1.mp4"));
        System.out.println("cp: stream: TimeSeekRange npt=2.000- of the first video: HTTP " + code + ", " +
                           t.getHeaderField("TimeSeekRange.dlna.org") + ", " + got.length + " of " +
                           videoSize + " bytes");
        if (code / 100 != 2 || got.length == 0 || got.length >= videoSize) {
            fail("time seek", "HTTP " + code + ", " + got.length + " bytes");
        }

        // upload: CreateObject, then the POST to its importUri
        byte[] body = Files.readAllBytes(Paths.get(upload));
        String title = "Upload 🎵 \"demo\" <1>";
        String elements = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\""
                          + " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                          + " xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
                          + "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>" +
                          xml(title) + "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                          + "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\" size=\"" +
                          body.length + "\"></res></item></DIDL-Lite>";
        CreateObjectResult created =
            DlnaUploadJni.native_createObject(udn, "DLNA.ORG_AnyContainer", elements);
        if (created == null) {
            fail("upload", "CreateObject: " + DlnaJni.dlnaGetLastErrorMsg(udn));
        }
        String didl = created.mResult;
        for (int i = 0; i < 2 && didl != null && !didl.contains("importUri=\""); ++i) {
            didl = unescape(didl);
        }
        Matcher m = Pattern.compile("importUri=\"([^\"]*)\"").matcher(didl == null ? "" : didl);
        if (!m.find()) {
            fail("upload", "no importUri in " + created.mResult);
        }
        String importUri = unescape(m.group(1));
        System.out.println("cp: upload: CreateObject made " + created.mObjectId + ", importUri " + importUri);
        HttpURLConnection p = open(importUri);
        p.setRequestMethod("POST");
        p.setDoOutput(true);
        p.setFixedLengthStreamingMode(body.length);
        p.setRequestProperty("Content-Type", "audio/mpeg");
        try (OutputStream out = p.getOutputStream()) {
            out.write(body);
        }
        code = p.getResponseCode();
        System.out.println("cp: upload: POST of " + body.length + " bytes: HTTP " + code);
        if (code / 100 != 2) {
            fail("upload", "POST answered " + code);
        }

        DlnaJni.dlnaCloseDatabase(handle);
        System.out.println("cp: stopped (" + DlnaJni.dlnaStop() + ")");
        System.exit(0);
    }
}
