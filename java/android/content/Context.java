package android.content;

/** Stand-in for the platform's context off Android: the library only passes it back. */
public class Context {
}
