package com.tavo.pirl.dlna;

import android.content.Context;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.stream.Stream;

/**
 * The media server as an app drives it, through libpirl.so: callbacks registered, initialised
 * from the test plug-in and a base directory, started on loopback, its description fetched,
 * stopped and finalised, with both pumps on threads of their own. Prints "N passed, M failed"
 * and exits 1 on a failure (run in a private network namespace).
 */
public final class DmsLifecycleNetMain {
    private static int passed;
    private static int failed;

    private DmsLifecycleNetMain() {}

    private static void check(String what, boolean ok) {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED: " + what);
        }
    }

    private static boolean waitFor(java.util.function.BooleanSupplier condition) throws InterruptedException {
        for (int i = 0; i < 750; ++i) {
            if (condition.getAsBoolean()) {
                return true;
            }
            Thread.sleep(20);
        }
        return false;
    }

    private static Path baseDir(String fixtures) throws Exception {
        Path dir = Files.createTempDirectory("pirl-dms-java-");
        try (Stream<Path> files = Files.list(Paths.get(fixtures, "dms-base"))) {
            for (Path file : (Iterable<Path>) files::iterator) {
                if (Files.isRegularFile(file)) {
                    Files.copy(file, dir.resolve(file.getFileName()), StandardCopyOption.REPLACE_EXISTING);
                }
            }
        }
        Files.copy(Paths.get(fixtures, "mediaserver-root", "MediaServer.xml"), dir.resolve("MediaServer.xml"));
        return dir;
    }

    public static void main(String[] args) throws Exception {
        System.load(System.getProperty("pirl.library"));
        Path base = baseDir(System.getProperty("pirl.fixtures"));
        TestDeviceSpec spec = new TestDeviceSpec();
        spec.put("port_number", 50090);
        spec.put("streaming_port_number", 50290);
        spec.put("allowed_list_max", 4);
        spec.put("denied_list_max", 4);
        spec.put("pending_list_max", 4);
        spec.put("cds_result_max", 100);
        spec.put("default_friendly_name", "Java-driven server");
        spec.put("default_nwif", "lo");
        spec.put("default_udn_format", "uuid:5e-%s");
        spec.put("xav_av", "5.0");
        spec.put("os_name", "Linux");
        spec.put("os_version", "6");
        spec.put("product_name", "pirl");
        spec.put("product_version", "1.0");
        spec.put("contents_root", base.toString());
        check("start before initialisation", DlnaDmsJni.dlnadmsStart() == -1);
        check("spec registered", DlnaDmsJni.dlnadmsAddPirlDmsDeviceSpec(spec) == 0);
        check("callback registered", DlnaDmsJni.dlnadmsAddDmsCallback(new TestMediaLibrary(3, 3, 3)) == 0);
        int init = DlnaDmsJni.dlnadmsInitialize(System.getProperty("pirl.plugin"), base.toString(), null);
        check("initialised (" + init + ")", init == 0);
        check("UDN of an interface without a MAC",
                DlnaDmsJni.dlnadmsGetUDN().equals("uuid:5e-000000000000"));

        Context context = new Context();
        ScriptedDmsStatusCallback status = new ScriptedDmsStatusCallback();
        ScriptedDmsAccessCheck access = new ScriptedDmsAccessCheck();
        access.verdict = 0;
        Thread statusPump = new Thread(() -> {
            while (DlnaDmsJni.dlnadmsUpdateDmsStatus(context, status) >= -1
                    && DlnaDmsJni.dlnadmsGetRegMode() != -1) {
                if (Thread.currentThread().isInterrupted()) {
                    break;
                }
            }
        });
        Thread accessPump = new Thread(() -> {
            while (DlnaDmsJni.dlnadmsGetRegMode() != -1) {
                DlnaDmsJni.dlnadmsAccessCheckSync(context, access);
            }
        });
        statusPump.start();
        accessPump.start();

        check("interfaces set", DlnaDmsJni.dlnadmsSetNwIf("lo") == 0);
        check("started", DlnaDmsJni.dlnadmsStart() == 0);
        check("status 2", waitFor(() -> DlnaDmsJni.dlnadmsGetStatus() == 2));
        HttpURLConnection connection =
                (HttpURLConnection) new URL("http://127.0.0.1:50090/MediaServer.xml").openConnection();
        connection.setConnectTimeout(5000);
        connection.setReadTimeout(5000);
        int code = connection.getResponseCode();
        String body;
        try (InputStream in = connection.getInputStream()) {
            body = new String(in.readAllBytes(), StandardCharsets.UTF_8);
        }
        check("description served (" + code + ")", code == 200);
        check("friendly name in the description",
                body.contains("<friendlyName>Java-driven server</friendlyName>"));
        check("the app was asked", access.infos().length >= 1 && access.infos()[0].mAccessFromLocal);

        check("stopped", DlnaDmsJni.dlnadmsStop() == 0);
        check("status 1", waitFor(() -> DlnaDmsJni.dlnadmsGetStatus() == 1));
        check("callback removed", DlnaDmsJni.dlnadmsRemoveDmsCallback() == 0);
        check("finalised", DlnaDmsJni.dlnadmsFinalize() == 0);
        statusPump.join(10000);
        accessPump.join(10000);
        check("pumps ended", !statusPump.isAlive() && !accessPump.isAlive());
        check("spec removed", DlnaDmsJni.dlnadmsRemovePirlDmsDeviceSpec() == 0);
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
