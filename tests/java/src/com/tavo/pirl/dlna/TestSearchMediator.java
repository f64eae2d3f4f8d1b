package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;

/**
 * A search mediator over a TestMediaLibrary. The criteria are parsed as data (relations on
 * upnp:class, dc:title, upnp:artist and upnp:album joined by and/or with parentheses, or "*")
 * and evaluated on the library; nothing is ever pasted into a query language. Malformed
 * criteria find nothing. Tests may bend the result to check how the library reads it.
 */
public class TestSearchMediator implements PirlSearchMediator
{
    private final TestMediaLibrary library;
    public final List<String> criteriaAsked = Collections.synchronizedList(new ArrayList<>());
    public volatile boolean throwIt;
    public volatile boolean nullVideos;
    public volatile Integer numVideos;    // replaces mNumVideos when set
    public volatile Integer totalMatches; // replaces mTotalMatches when set

    public TestSearchMediator(TestMediaLibrary library) { this.library = library; }

    /** Thrown for criteria that do not parse. */
    static final class Malformed extends Exception
    {
        Malformed(String what) { super(what); }
    }

    /** The item as the criteria see it. */
    private static final class Item
    {
        final String upnpClass;
        final String title;
        final String artist;
        final String album;

        Item(String upnpClass, String title, String artist, String album)
        {
            this.upnpClass = upnpClass;
            this.title = title;
            this.artist = artist;
            this.album = album;
        }

        String get(String property)
        {
            switch (property) {
            case "upnp:class":
                return upnpClass;
            case "dc:title":
                return title;
            case "upnp:artist":
                return artist;
            case "upnp:album":
                return album;
            default:
                return null;
            }
        }
    }

    private interface Node
    {
        boolean test(Item item);
    }

    /** Recursive descent over the tokens of the criteria; "or" binds looser than "and". */
    private static final class Parser
    {
        private final List<String> tokens = new ArrayList<>();
        private int at;

        Parser(String text) throws Malformed
        {
            int i = 0;
            while (i < text.length()) {
                char c = text.charAt(i);
                if (Character.isWhitespace(c)) {
                    ++i;
                } else if (c == '(' || c == ')' || c == '*') {
                    tokens.add(String.valueOf(c));
                    ++i;
                } else if (c == '"') {
                    StringBuilder b = new StringBuilder("\"");
                    ++i;
                    while (i < text.length() && text.charAt(i) != '"') {
                        if (text.charAt(i) == '\\' && i + 1 < text.length()) {
                            ++i;
                        }
                        b.append(text.charAt(i++));
                    }
                    if (i >= text.length()) {
                        throw new Malformed("unterminated string");
                    }
                    ++i;
                    tokens.add(b.toString());
                } else {
                    int from = i;
                    while (i < text.length() && !Character.isWhitespace(text.charAt(i)) &&
                           "()\"".indexOf(text.charAt(i)) < 0) {
                        ++i;
                    }
                    tokens.add(text.substring(from, i));
                }
            }
        }

        Node parse() throws Malformed
        {
            if (tokens.size() == 1 && tokens.get(0).equals("*")) {
                return item -> true;
            }
            Node n = or();
            if (at != tokens.size()) {
                throw new Malformed("trailing " + tokens.get(at));
            }
            return n;
        }

        private String next() throws Malformed
        {
            if (at >= tokens.size()) {
                throw new Malformed("unexpected end");
            }
            return tokens.get(at++);
        }

        private boolean peek(String word)
        {
            return at < tokens.size() && tokens.get(at).equalsIgnoreCase(word);
        }

        private Node or() throws Malformed
        {
            Node left = and();
            while (peek("or")) {
                ++at;
                Node l = left;
                Node r = and();
                left = item -> l.test(item) || r.test(item);
            }
            return left;
        }

        private Node and() throws Malformed
        {
            Node left = primary();
            while (peek("and")) {
                ++at;
                Node l = left;
                Node r = primary();
                left = item -> l.test(item) && r.test(item);
            }
            return left;
        }

        private Node primary() throws Malformed
        {
            if (peek("(")) {
                ++at;
                Node n = or();
                if (!next().equals(")")) {
                    throw new Malformed("missing )");
                }
                return n;
            }
            String property = next();
            String op = next();
            String value = next();
            if (op.equals("exists")) {
                boolean wanted = value.equals("true");
                return item -> (item.get(property) != null) == wanted;
            }
            if (!value.startsWith("\"")) {
                throw new Malformed("value not quoted");
            }
            String v = value.substring(1).toLowerCase(Locale.ROOT);
            switch (op) {
            case "=":
                return item -> v.equals(lower(item.get(property)));
            case "!=":
                return item -> !v.equals(lower(item.get(property)));
            case "contains":
                return item -> lower(item.get(property)).contains(v);
            case "doesNotContain":
                return item -> !lower(item.get(property)).contains(v);
            case "derivedfrom":
                return item -> lower(item.get(property)).startsWith(v);
            default:
                throw new Malformed("operator " + op);
            }
        }

        private static String lower(String s) { return s == null ? "" : s.toLowerCase(Locale.ROOT); }
    }

    /** The criteria of the last call, or null. */
    public String lastCriteria()
    {
        synchronized (criteriaAsked) {
            return criteriaAsked.isEmpty() ? null : criteriaAsked.get(criteriaAsked.size() - 1);
        }
    }

    @Override
    public PirlCdsSearchResult execute(int[] path, String criteria, int start, int count, String sort)
    {
        criteriaAsked.add(criteria);
        if (throwIt) {
            throw new IllegalStateException("search failed");
        }
        PirlCdsSearchResult r = new PirlCdsSearchResult();
        Node node;
        try {
            node = new Parser(criteria).parse();
        } catch (Malformed e) {
            return r;
        }
        List<PirlVideoObject> v = new ArrayList<>();
        for (PirlVideoObject o : library.videos) {
            if (node.test(new Item("object.item.videoItem", o.mTitle, null, null))) {
                v.add(o);
            }
        }
        List<PirlMusicObject> m = new ArrayList<>();
        for (PirlMusicObject o : library.music) {
            if (node.test(new Item("object.item.audioItem.musicTrack", o.mTitle, o.mArtist, o.mAlbum))) {
                m.add(o);
            }
        }
        List<PirlPhotoObject> p = new ArrayList<>();
        for (PirlPhotoObject o : library.photos) {
            if (node.test(new Item("object.item.imageItem.photo", o.mTitle, null, null))) {
                p.add(o);
            }
        }
        r.mTotalMatches = totalMatches != null ? totalMatches : v.size() + m.size() + p.size();
        r.mVideoObjects = nullVideos ? null : v.toArray(new PirlVideoObject[0]);
        r.mMusicObjects = m.toArray(new PirlMusicObject[0]);
        r.mPhotoObjects = p.toArray(new PirlPhotoObject[0]);
        r.mNumVideos = numVideos != null ? numVideos : v.size();
        r.mNumMusics = m.size();
        r.mNumPhotos = p.size();
        return r;
    }
}
