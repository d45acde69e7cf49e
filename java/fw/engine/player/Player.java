package fw.engine.player;

/**
 * The engine's player as the Java side sees it. The host activity puts itself in
 * {@link #currentActivity}, where the publisher layer reads it; the natives are the
 * engine's, bound by the game when it starts the JVM.
 */
public final class Player {
    /** The host activity, or null until one is created. */
    public static volatile Object currentActivity;

    public static final int LOG = 0;
    public static final int WARNING = 1;
    public static final int ERROR = 2;

    private Player() {}

    /** Seconds since the game started, on the engine's clock. */
    public static native double realtimeSinceStartup();

    /** Ends the game with this exit code at the end of the frame. */
    public static native void quit(int code);

    /** Opens a bundled page ("agreement", "privacy", "more-games") when a player is at the screen. */
    public static native void openPage(String page);

    /** A line in the engine's log at LOG, WARNING or ERROR. */
    public static native void log(int level, String text);
}
