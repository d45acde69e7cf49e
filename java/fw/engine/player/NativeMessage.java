package fw.engine.player;

/**
 * Messages for the game's scene objects. Any thread may send; the engine delivers
 * them on its main thread, in order, in the frame's native message stage.
 */
public final class NativeMessage {
    private NativeMessage() {}

    /** Queues {@code method(arg)} for the scene object named {@code object}. */
    public static native void send(String object, String method, String arg);
}
