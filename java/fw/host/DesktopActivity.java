package fw.host;

import fw.engine.player.NativeMessage;
import fw.engine.player.Player;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Instant;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
import java.time.temporal.ChronoUnit;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

/**
 * The host activity of the JVM host: it answers the publisher layer's calls by
 * name, as the SDK on a phone would, with simulated ads, the channel's exit dialog,
 * the debug dialog and a statistics log of one JSON line per event. Its answers
 * and records are those of the game's in-process host.
 *
 * <p>"VideoCallBack" goes out from the SDK's own thread, as on a phone. The caller
 * waits until it is queued, so a run with a fixed frame time stays repeatable.
 */
public class DesktopActivity {
    static final String[] AD_POSITIONS = {"banner", "exit_game", "level_fail", "skin_mfzs", "load_msg", "mini_video"};
    static final int ADS_READY = 0;
    static final int ADS_NONE = 1;
    static final int ADS_SLOW = 2;

    private final String channel;
    private final boolean sdkDebug;
    private final boolean ownExitDialog;
    private final int ads;
    private final double slowReadySeconds;
    private final double videoSeconds;
    private final String statsPath;

    private static final class FullScreenAd {
        final String position;
        final boolean rewarded;
        final double openedAt;

        FullScreenAd(String position, boolean rewarded, double openedAt) {
            this.position = position;
            this.rewarded = rewarded;
            this.openedAt = openedAt;
        }
    }

    private FullScreenAd ad;
    private final TreeMap<String, int[]> natives = new TreeMap<>();
    private boolean banner;
    private boolean exitDialog;
    private boolean debugDialog;
    private final ArrayDeque<String> recent = new ArrayDeque<>();
    private int sidCounter;

    private final ExecutorService sdk = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "sdk-callbacks");
        t.setDaemon(true);
        return t;
    });

    public DesktopActivity(String channel, boolean sdkDebug, boolean ownExitDialog, int ads, double slowReadySeconds,
                           double videoSeconds, String statsPath) {
        this.channel = channel;
        this.sdkDebug = sdkDebug;
        this.ownExitDialog = ownExitDialog;
        this.ads = ads;
        this.slowReadySeconds = slowReadySeconds;
        this.videoSeconds = videoSeconds;
        this.statsPath = statsPath;
    }

    /** Becomes the player's activity. */
    public void onCreate() {
        Player.currentActivity = this;
    }

    /** Leaves the player and stops the SDK's thread; nothing is sent after it returns. */
    public void onDestroy() throws InterruptedException {
        if (Player.currentActivity == this) Player.currentActivity = null;
        sdk.shutdown();
        sdk.awaitTermination(10, TimeUnit.SECONDS);
    }

    // ---- the method table

    public boolean ISDEBUG() {
        return sdkDebug;
    }

    public boolean isAdReady(String position) {
        return position != null && adReady(position);
    }

    public void openAd(String position) {
        if (position == null) return;
        String reply;
        synchronized (this) {
            if (position.equals("banner")) {
                banner = adReady(position);
                return;
            }
            if (!adReady(position) || ad != null) {
                // One full-screen ad at a time; the second caller hears at once, so its
                // sound and its waiting callback come back.
                reply = position + "#false#0###";
            } else {
                ad = new FullScreenAd(position, isRewarded(position), now());
                return;
            }
        }
        callBack(reply);
    }

    public void openYsAd(String position, int width, int height, int x, int y) {
        if (position == null) return;
        synchronized (this) {
            if (adReady(position)) natives.put(position, new int[] {width, height, x, y});
        }
    }

    public void openYsAd(String position, int width, int height, int x, int y, int shown) {
        openYsAd(position, width, height, x, y);
    }

    public void closeAd(String position) {
        if (position == null) return;
        String reply = null;
        synchronized (this) {
            natives.remove(position);
            if (position.equals("banner")) banner = false;
            if (ad != null && ad.position.equals(position)) reply = endAd(false);
        }
        if (reply != null) callBack(reply);
    }

    public String getAdPositionParam(String position, String param) {
        return "";
    }

    public boolean isAdBeOpenInLevel(String position, int level) {
        return true;
    }

    public boolean isAdTypeExist(String position) {
        return position != null && knownPosition(position);
    }

    public int getVideoLimitOpenNum() {
        return 0;
    }

    public String getChannel() {
        return channel;
    }

    public void openUserAgreementByWeb() {
        Player.openPage("agreement");
    }

    public void openPrivacyPolicy() {
        Player.openPage("privacy");
    }

    public void openMoreGame() {
        Player.openPage("more-games");
    }

    public boolean isSupportExit() {
        return ownExitDialog;
    }

    public synchronized void openExitGame() {
        exitDialog = true;
    }

    public void applicationExit() {
        Player.quit(0);
    }

    public void TJCustomEvent(String eventId, HashMap<String, String> attributes) {
        if (eventId != null) recordEvent(eventId, attributes);
    }

    public synchronized void screenDebugDialog() {
        debugDialog = true;
    }

    // ---- what the game's overlay shows and the taps it sends back

    /**
     * What is on screen: the full-screen ad's position ("" for none), "1" when it is
     * a rewarded video, the seconds left of it, the banner, exit dialog and debug
     * dialog flags, the number of native ads and five fields each (position, width,
     * height, x, y), then the recent statistics events.
     */
    public synchronized String[] screenState() {
        List<String> s = new ArrayList<>();
        s.add(ad == null ? "" : ad.position);
        s.add(ad != null && ad.rewarded ? "1" : "0");
        s.add(Double.toString(videoSecondsLeft()));
        s.add(banner ? "1" : "0");
        s.add(exitDialog ? "1" : "0");
        s.add(debugDialog ? "1" : "0");
        s.add(Integer.toString(natives.size()));
        for (Map.Entry<String, int[]> e : natives.entrySet()) {
            s.add(e.getKey());
            for (int v : e.getValue()) s.add(Integer.toString(v));
        }
        s.addAll(recent);
        return s.toArray(new String[0]);
    }

    /** Per frame, from the game: the SDK's thread ends a rewarded video that ran its length. */
    public void tick() throws InterruptedException {
        synchronized (this) {
            if (ad == null || !ad.rewarded) return;
        }
        double at = now();
        await(sdk.submit(() -> {
            String reply = null;
            synchronized (this) {
                if (ad != null && ad.rewarded && at - ad.openedAt >= videoSeconds) reply = endAd(true);
            }
            if (reply != null) NativeMessage.send("ADManager", "VideoCallBack", reply);
        }));
    }

    public void closeFullScreenAd() {
        String reply;
        synchronized (this) {
            if (ad == null) return;
            reply = endAd(!ad.rewarded || videoSecondsLeft() <= 0);
        }
        callBack(reply);
    }

    public void exitDialogQuit() {
        synchronized (this) {
            exitDialog = false;
        }
        Player.quit(0);
    }

    public synchronized void exitDialogCancel() {
        exitDialog = false;
    }

    public synchronized void closeDebugDialog() {
        debugDialog = false;
    }

    // ---- inside

    private static boolean isRewarded(String position) {
        return position.equals("skin_mfzs");
    }

    private static boolean knownPosition(String position) {
        for (String p : AD_POSITIONS)
            if (p.equals(position)) return true;
        return false;
    }

    private static double now() {
        return Player.realtimeSinceStartup();
    }

    private boolean adReady(String position) {
        if (!knownPosition(position)) return false;
        switch (ads) {
            case ADS_READY:
                return true;
            case ADS_SLOW:
                return now() >= slowReadySeconds;
            default:
                return false;
        }
    }

    private double videoSecondsLeft() {
        if (ad == null || !ad.rewarded) return 0;
        double left = videoSeconds - (now() - ad.openedAt);
        return left > 0 ? left : 0;
    }

    /** Takes the ad off the screen; returns the callback to send for it. */
    private String endAd(boolean watched) {
        String pos = ad.position;
        ad = null;
        ++sidCounter;
        return pos + "#" + (watched ? "true" : "false") + "#1200#desktop-" + sidCounter + "#desktop-sim#"
            + (isRewarded(pos) ? "video" : "interstitial");
    }

    /** Sends "VideoCallBack" from the SDK's thread and waits until it is queued. */
    private void callBack(String text) {
        await(sdk.submit(() -> NativeMessage.send("ADManager", "VideoCallBack", text)));
    }

    private static void await(Future<?> f) {
        try {
            f.get();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } catch (ExecutionException e) {
            throw new IllegalStateException("the SDK's thread failed", e.getCause());
        }
    }

    private void recordEvent(String id, HashMap<String, String> attributes) {
        TreeMap<String, String> sorted = new TreeMap<>(Json::compare);
        if (attributes != null)
            for (Map.Entry<String, String> e : attributes.entrySet())
                if (e.getKey() != null && e.getValue() != null) sorted.put(e.getKey(), e.getValue());
        String attrs = Json.object(sorted);
        String utc = DateTimeFormatter.ofPattern("yyyy-MM-dd'T'HH:mm:ss'Z'")
                         .withZone(ZoneOffset.UTC)
                         .format(Instant.now().truncatedTo(ChronoUnit.SECONDS));
        String line = "{\"attributes\":" + attrs + ",\"event\":" + Json.string(id) + ",\"utc\":" + Json.string(utc) + "}";
        synchronized (this) {
            recent.addLast(id + " " + attrs);
            while (recent.size() > 5) recent.removeFirst();
        }
        String err = append(line);
        if (err != null) Player.log(Player.WARNING, "statistics not recorded: " + err);
    }

    /** Appends one line in a single write; the reason when it could not. */
    private String append(String line) {
        if (statsPath.isEmpty()) return ": no folder for the statistics log (set HOME or XDG_STATE_HOME)";
        Path path = Paths.get(statsPath);
        try {
            if (path.getParent() != null) Files.createDirectories(path.getParent());
        } catch (IOException e) {
            return statsPath + ": cannot create the folder: " + e.getMessage();
        }
        try (FileOutputStream out = new FileOutputStream(statsPath, true)) {
            out.write((line + "\n").getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            return statsPath + ": " + e.getMessage();
        }
        return null;
    }
}
