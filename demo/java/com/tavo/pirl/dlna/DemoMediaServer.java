package com.tavo.pirl.dlna;

import android.content.Context;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.stream.Stream;

/**
 * The demo's media server, driven as an app drives it through libpirl.so: callbacks registered,
 * initialised from the plug-in and a base directory, started on one interface, its status pump
 * printing what happens and its access-check pump denying one client address. Serves a small
 * library of generated media files until the file named by --stop-file appears.
 */
public final class DemoMediaServer
{
    private static final String CREATE_OBJECT =
        "<action><name>CreateObject</name><argumentList>" + arg("ContainerID", "in", "A_ARG_TYPE_ObjectID") +
        arg("Elements", "in", "A_ARG_TYPE_Result") + arg("ObjectID", "out", "A_ARG_TYPE_ObjectID") +
        arg("Result", "out", "A_ARG_TYPE_Result") + "</argumentList></action>";

    private static volatile boolean finishing;
    private static volatile boolean stoppedSeen;

    private DemoMediaServer() {}

    private static String arg(String name, String direction, String variable)
    {
        return "<argument><name>" + name + "</name><direction>" + direction +
            "</direction><relatedStateVariable>" + variable + "</relatedStateVariable></argument>";
    }

    private static void usage()
    {
        System.out.println("usage: DemoMediaServer --plugin SO --fixtures DIR --media DIR --interface NAME"
                           + " --deny IP --stop-file FILE");
    }

    private static Path baseDir(String fixtures, Path parent) throws Exception
    {
        Path dir = Files.createTempDirectory(parent, "base-");
        try (Stream<Path> files = Files.list(Paths.get(fixtures, "dms-base"))) {
            for (Path file : (Iterable<Path>)files::iterator) {
                if (Files.isRegularFile(file)) {
                    Files.copy(file, dir.resolve(file.getFileName()), StandardCopyOption.REPLACE_EXISTING);
                }
            }
        }
        Files.copy(Paths.get(fixtures, "mediaserver-root", "MediaServer.xml"),
                   dir.resolve("MediaServer.xml"));
        Files.createDirectories(dir.resolve("upnp/scpd"));
        Path scpds = Paths.get(fixtures, "mediaserver-root", "upnp", "scpd");
        Files.copy(scpds.resolve("ConnectionManager.xml"), dir.resolve("upnp/scpd/ConnectionManager.xml"));
        // The served ContentDirectory also offers CreateObject, so that control points upload.
        String cds =
            new String(Files.readAllBytes(scpds.resolve("ContentDirectory.xml")), StandardCharsets.UTF_8);
        cds = cds.replace("</actionList>", CREATE_OBJECT + "</actionList>");
        Files.write(dir.resolve("upnp/scpd/ContentDirectory.xml"), cds.getBytes(StandardCharsets.UTF_8));
        Files.createDirectories(dir.resolve("dlna/upload"));
        return dir;
    }

    /** The library: TestMediaLibrary's shape with demo titles and the generated files. */
    static TestMediaLibrary library(String media)
    {
        TestMediaLibrary lib = new TestMediaLibrary(6, 2, 3);
        String[] songs = {
            "Say \"Hello\" & <Goodbye>", "Café Ünïcode", "Rock 🎸 Night", "日本の歌", "Plain Song",
            "Tom's <b>Bold</b> Tune"};
        String[] artists = {"Ada & Co", "Björk-like", "Ω Band", "<The Tags>", "Zoë"};
        for (int i = 0; i < lib.music.size(); ++i) {
            PirlMusicObject m = lib.music.get(i);
            m.mTitle = songs[i];
            m.mArtist = artists[m.mArtistId - 1];
            m.mAlbum = "Album " + m.mAlbumId + " “Live”";
            m.mData = media + "/music/" + (i + 1) + ".mp3";
            m.mSize = new File(m.mData).length();
            m.mDuration = 4000;
            m.mAlbumArt = null;
        }
        for (int i = 0; i < lib.videos.size(); ++i) {
            PirlVideoObject v = lib.videos.get(i);
            v.mTitle = i == 0 ? "Holiday 🎬 Ölfjord" : "Birthday <party>";
            v.mData = media + "/video/" + (i + 1) + ".mp4";
            v.mSize = new File(v.mData).length();
            v.mDuration = 4000;
            v.mResolution0 = "160x120";
        }
        for (int i = 0; i < lib.photos.size(); ++i) {
            PirlPhotoObject p = lib.photos.get(i);
            p.mTitle = "Photo " + (i + 1) + " 📷";
            p.mData = media + "/photo/" + (i + 1) + ".jpg";
            p.mSize = new File(p.mData).length();
            p.mResolution0 = "160x120";
        }
        return lib;
    }

    public static void main(String[] args) throws Exception
    {
        String plugin = null, fixtures = null, media = null, nwif = null, deny = "", stopFile = null;
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("--help")) {
                usage();
                return;
            }
            if (i + 1 >= args.length) {
                usage();
                System.exit(2);
            }
            switch (a) {
            case "--plugin":
                plugin = args[++i];
                break;
            case "--fixtures":
                fixtures = args[++i];
                break;
            case "--media":
                media = args[++i];
                break;
            case "--interface":
                nwif = args[++i];
                break;
            case "--deny":
                deny = args[++i];
                break;
            case "--stop-file":
                stopFile = args[++i];
                break;
            default:
                usage();
                System.exit(2);
            }
        }
        if (plugin == null || fixtures == null || media == null || nwif == null || stopFile == null) {
            usage();
            System.exit(2);
        }
        System.load(System.getProperty("pirl.library"));
        Path base = baseDir(fixtures, Paths.get(stopFile).toAbsolutePath().getParent());
        TestDeviceSpec spec = new TestDeviceSpec();
        spec.put("port_number", 50090);
        spec.put("streaming_port_number", 50290);
        spec.put("allowed_list_max", 8);
        spec.put("denied_list_max", 8);
        spec.put("pending_list_max", 8);
        spec.put("cds_result_max", 100);
        spec.put("default_friendly_name", "pirl demo media server");
        spec.put("default_nwif", nwif);
        spec.put("default_udn_format", "uuid:00000000-0000-1000-8000-%s");
        spec.put("xav_av", "5.0");
        spec.put("os_name", "Linux");
        spec.put("os_version", "6");
        spec.put("product_name", "pirl");
        spec.put("product_version", "1.0");
        spec.put("contents_root", base.toString());

        TestMediaLibrary lib = library(media);
        TestContentHandlerFactory handlers = new DemoContentHandlerFactory(lib);
        int rc = DlnaDmsJni.dlnadmsAddPirlDmsDeviceSpec(spec);
        rc |= DlnaDmsJni.dlnadmsAddDmsCallback(lib);
        rc |= DlnaDmsJni.dlnadmsAddDmsSearchCallback(new TestSearchMediator(lib));
        rc |= DlnaDmsJni.dlnadmsAddDmsContentHandlerFactoryCallback(handlers);
        rc |= DlnaDmsJni.dlnadmsAddPirlContentHandlerCallback(new TestContentHandlerCallback());
        int init = DlnaDmsJni.dlnadmsInitialize(plugin, base.toString(), null);
        System.out.println("server: callbacks registered (" + rc + "), initialised from " +
                           new File(plugin).getName() + " (" + init + ")");
        if (rc != 0 || init != 0) {
            System.exit(1);
        }

        Context context = new Context();
        final String denied = deny;
        DmsStatusCallback status = new DmsStatusCallback() {
            @Override public int updateStatus(Context c, int s)
            {
                if (s == 1) {
                    stoppedSeen = true;
                }
                System.out.println("server: status pump: " + (s == 2   ? "started"
                                                              : s == 1 ? "stopped"
                                                                       : "status " + s));
                return 0;
            }
            @Override public int updateAccessCheckInfo(Context c, PirlNacAccessCheckInfo info)
            {
                return 0;
            }
            @Override public int updateAccessNotifyInfo(Context c, PirlNacAccessNotifyInfo info)
            {
                return 0;
            }
        };
        DmsAccessCheckCallback access = (c, info) ->
        {
            boolean refuse = denied.equals(info.mClientIpAddress);
            System.out.println("server: access check: " + info.mClientIpAddress + " " + info.mMethod + " " +
                               info.mURI + " -> " + (refuse ? "denied" : "allowed"));
            return refuse ? 1 : 0;
        };
        // The pumps run until the app is done; removing the callback releases a pump that waits.
        // Finalisation frees what the natives use, so it waits until both pumps have ended.
        Thread statusPump = new Thread(() -> {
            while (!finishing) {
                DlnaDmsJni.dlnadmsUpdateDmsStatus(context, status);
            }
        });
        Thread accessPump = new Thread(() -> {
            while (!finishing) {
                DlnaDmsJni.dlnadmsAccessCheckSync(context, access);
            }
        });
        statusPump.start();
        accessPump.start();
        int nw = DlnaDmsJni.dlnadmsSetNwIf(nwif);
        int start = DlnaDmsJni.dlnadmsStart();
        System.out.println("server: interface " + nwif + " (" + nw + "), start (" + start + "), UDN " +
                           DlnaDmsJni.dlnadmsGetUDN());
        if (nw != 0 || start != 0) {
            System.exit(1);
        }
        File stop = new File(stopFile);
        while (!stop.exists()) {
            Thread.sleep(100);
        }
        int stopped = DlnaDmsJni.dlnadmsStop();
        for (int i = 0; i < 500 && !stoppedSeen; ++i) {
            Thread.sleep(20);
        }
        finishing = true;
        DlnaDmsJni.dlnadmsRemoveDmsCallback();
        statusPump.join(10000);
        accessPump.join(10000);
        if (statusPump.isAlive() || accessPump.isAlive()) {
            System.out.println("server: a pump did not end");
            System.exit(1);
        }
        int fin = DlnaDmsJni.dlnadmsFinalize();
        DlnaDmsJni.dlnadmsRemovePirlDmsDeviceSpec();
        try (Stream<Path> files = Files.list(base.resolve("dlna/upload"))) {
            for (Path file : (Iterable<Path>)files::iterator) {
                System.out.println("server: uploaded file " + file.getFileName() + ", " + Files.size(file) +
                                   " bytes");
            }
        }
        System.out.println("server: stopped (" + stopped + "), finalised (" + fin + ")");
        System.exit(stopped == 0 && fin == 0 ? 0 : 1);
    }
}
