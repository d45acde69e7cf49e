package fw.test;

import fw.engine.player.NativeMessage;
import fw.engine.player.Player;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/** An activity for the bridge's tests: one method per kind of argument and result, and some that fail. */
public class Probe {
    private final List<String> notes = new ArrayList<>();
    private Thread flood;

    public void becomeCurrent() {
        Player.currentActivity = this;
    }

    public void leave() {
        Player.currentActivity = null;
    }

    public void TJCustomEvent(String eventId, java.util.HashMap<String, String> attributes) {
        note(eventId + " " + mapped(attributes));
    }

    public synchronized String lastNote() {
        return notes.isEmpty() ? "" : notes.get(notes.size() - 1);
    }

    public boolean isLong(String s) {
        return s.length() > 3;
    }

    public String echo(String s) {
        return s;
    }

    public String join(String a, int n, String b) {
        return a + n + b;
    }

    public int add(int a, int b) {
        return a + b;
    }

    public int codePoints(String s) {
        return s.codePointCount(0, s.length());
    }

    public synchronized void note(String s) {
        notes.add(s);
    }

    public synchronized int noted() {
        return notes.size();
    }

    public String pick(String s) {
        return "string";
    }

    public String pick(int i) {
        return "int";
    }

    public String nothing() {
        return null;
    }

    public int boom() {
        throw new IllegalStateException("boom");
    }

    public String boomText(String why) {
        throw new IllegalArgumentException("bad " + why);
    }

    int hidden() {
        return 1;
    }

    public long wide() {
        return 1L << 40;
    }

    public String mapped(Map<String, String> m) {
        return m == null ? "none" : new TreeMap<>(m).toString();
    }

    public String threadName() {
        return Thread.currentThread().getName();
    }

    public int liveThreads() {
        return Thread.getAllStackTraces().size();
    }

    /** Sends "VideoCallBack" with 0 to n-1 to the object from a thread of its own, without waiting. */
    public void flood(String object, int n) {
        flood = new Thread(() -> {
            for (int i = 0; i < n; ++i) {
                NativeMessage.send(object, "VideoCallBack", Integer.toString(i));
                if (i % 64 == 0) Thread.yield();
            }
        }, "flood");
        flood.start();
    }

    public void awaitFlood() throws InterruptedException {
        flood.join();
    }
}
