package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.Calendar;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TimeZone;
import java.util.function.Function;
import java.util.function.Predicate;

/**
 * A generated in-memory media library answering every path of the query bridge's views. Items
 * keep refId/refIdIdx equal to their ID and index in their "All" listing; every path asked is
 * recorded. Music: artist i % 5, album (artist, i % 3), genre i % 3, year 2000 + i % 4, track i / 5. Videos
 * are grouped by year taken, photos by year, month and day taken (UTC).
 */
public class TestMediaLibrary implements PirlMediaHandler
{
    public static final int ALL = 2147483647;
    public static final int ALL_GENRE_TRACKS = 2147483646;

    /** What a call returns: objects, an empty page, a negative total, or an exception. */
    public enum Mode { NORMAL, EMPTY, NEGATIVE_TOTAL, THROW, NULL_RESULT }

    public volatile Mode mode = Mode.NORMAL;
    public final List<PirlMusicObject> music = new ArrayList<>();
    public final List<PirlVideoObject> videos = new ArrayList<>();
    public final List<PirlPhotoObject> photos = new ArrayList<>();
    private final List<int[]> asked = Collections.synchronizedList(new ArrayList<>());

    public TestMediaLibrary(int musicCount, int videoCount, int photoCount)
    {
        for (int i = 0; i < musicCount; ++i) {
            PirlMusicObject m = new PirlMusicObject();
            m.mMediaId = i + 1;
            m.mRefId = m.mMediaId;
            m.mRefIdIdx = i;
            m.mArtistId = i % 5 + 1;
            m.mArtist = "Artist " + m.mArtistId;
            m.mAlbumId = m.mArtistId * 10 + i % 3;
            m.mAlbum = "Album " + m.mAlbumId;
            m.mTrack = i / 5 + 1;
            m.mYear = 2000 + i % 4;
            m.mTitle = "Track " + (i + 1);
            m.mData = "/music/" + (i + 1) + ".mp3";
            m.mMimeType = "audio/mpeg";
            m.mAlbumArt = "/art/" + m.mAlbumId + ".jpg";
            m.mDuration = 180000 + i;
            m.mSize = 4000000 + i;
            m.mPinfo0 = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
            music.add(m);
        }
        for (int i = 0; i < videoCount; ++i) {
            PirlVideoObject v = new PirlVideoObject();
            v.mMediaId = i + 1;
            v.mRefId = v.mMediaId;
            v.mRefIdIdx = i;
            v.mTitle = "Video " + (i + 1);
            v.mData = "/video/" + (i + 1) + ".mp4";
            v.mMimeType = "video/mp4";
            v.mDateTaken = utc(2010 + i % 3, 1 + i % 12, 1 + i % 28);
            v.mBucketId = 2010 + i % 3;
            v.mBucketDisplayName = "Camera";
            v.mDuration = 60000 + i;
            v.mSize = 9000000 + i;
            v.mPinfo0 = "http-get:*:video/mp4:*";
            v.mResolution0 = "1280x720";
            videos.add(v);
        }
        for (int i = 0; i < photoCount; ++i) {
            PirlPhotoObject p = new PirlPhotoObject();
            p.mMediaId = i + 1;
            p.mRefId = p.mMediaId;
            p.mRefIdIdx = i;
            p.mTitle = "Photo " + (i + 1);
            p.mData = "/photo/" + (i + 1) + ".jpg";
            p.mMimeType = "image/jpeg";
            p.mDateTaken = utc(2012 + i % 2, 1 + i % 3, 1 + i % 5);
            p.mBucketDisplayName = "Camera";
            p.mSize = 2000000 + i;
            p.mPinfo0 = "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG";
            p.mResolution0 = "4000x3000";
            photos.add(p);
        }
    }

    static int genre(PirlMusicObject m) { return m.mRefIdIdx % 3 + 1; }

    static long utc(int year, int month, int day)
    {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("UTC"));
        c.clear();
        c.set(year, month - 1, day);
        return c.getTimeInMillis();
    }

    static int field(long millis, int which)
    {
        Calendar c = Calendar.getInstance(TimeZone.getTimeZone("UTC"));
        c.setTimeInMillis(millis);
        return which == Calendar.MONTH ? c.get(which) + 1 : c.get(which);
    }

    /** The paths asked so far, each as "kind,media,view,id0,id1,id2,id3". */
    public List<String> asked()
    {
        List<String> out = new ArrayList<>();
        synchronized (asked) {
            for (int[] p : asked) {
                StringBuilder b = new StringBuilder();
                for (int k = 0; k < p.length; ++k) {
                    b.append(k == 0 ? "" : ",").append(p[k]);
                }
                out.add(b.toString());
            }
        }
        return out;
    }

    private static <T> List<T> page(List<T> all, int start, int count)
    {
        int from = Math.max(0, Math.min(start, all.size()));
        int to = count <= 0 ? all.size() : (int)Math.min((long)from + count, all.size());
        return all.subList(from, to);
    }

    private static <T> List<T> where(List<T> all, Predicate<T> p)
    {
        List<T> out = new ArrayList<>();
        for (T t : all) {
            if (p.test(t)) {
                out.add(t);
            }
        }
        return out;
    }

    /** Groups as container records: one object per distinct key, titled by name. */
    private static <T> List<PirlMusicObject> groups(List<T> items, Function<T, Integer> key,
                                                    Function<T, String> name)
    {
        Map<Integer, String> seen = new LinkedHashMap<>();
        for (T t : items) {
            seen.putIfAbsent(key.apply(t), name.apply(t));
        }
        List<PirlMusicObject> out = new ArrayList<>();
        for (Map.Entry<Integer, String> e : seen.entrySet()) {
            PirlMusicObject g = new PirlMusicObject();
            g.mMediaId = e.getKey();
            g.mTitle = e.getValue();
            out.add(g);
        }
        return out;
    }

    private boolean special(int[] path)
    {
        asked.add(path.clone());
        if (mode == Mode.THROW) {
            throw new IllegalStateException("media store unavailable");
        }
        return mode == Mode.NULL_RESULT;
    }

    private int total(int n) { return mode == Mode.NEGATIVE_TOTAL ? -5 : n; }

    @Override public PirlMusicBrowseResult getPirlMusicObjectsPriv(int[] path, int start, int count)
    {
        if (special(path)) {
            return null;
        }
        int view = path[2];
        int id0 = path[3];
        int id1 = path[4];
        int id2 = path[5];
        List<PirlMusicObject> all;
        if (view == 2) {
            if (id0 == 0) {
                all = groups(music, m -> m.mArtistId, m -> m.mArtist);
            } else {
                List<PirlMusicObject> ofArtist = where(music, m -> m.mArtistId == id0);
                all = id1 == 0 ? groups(ofArtist, m -> m.mAlbumId, m -> m.mAlbum)
                               : where(ofArtist, m -> id1 == ALL || m.mAlbumId == id1);
            }
        } else if (view == 3) {
            all = id0 == 0 ? groups(music, m -> m.mAlbumId, m -> m.mAlbum)
                           : where(music, m -> m.mAlbumId == id0);
        } else if (view == 4) {
            if (id0 == 0) {
                all = groups(music, TestMediaLibrary::genre, m -> "Genre " + genre(m));
            } else {
                List<PirlMusicObject> ofGenre = where(music, m -> genre(m) == id0);
                if (id1 == 0) {
                    all = groups(ofGenre, m -> m.mArtistId, m -> m.mArtist);
                } else if (id1 == ALL_GENRE_TRACKS) {
                    all = ofGenre;
                } else {
                    List<PirlMusicObject> ofArtist = where(ofGenre, m -> id1 == ALL || m.mArtistId == id1);
                    all = id2 == 0 ? groups(ofArtist, m -> m.mAlbumId, m -> m.mAlbum)
                                   : where(ofArtist, m -> id2 == ALL || m.mAlbumId == id2);
                }
            }
        } else {
            all = music;
        }
        PirlMusicBrowseResult r = new PirlMusicBrowseResult();
        r.mTotalMatches = total(all.size());
        r.mPirlObjects = mode == Mode.EMPTY ? new PirlMusicObject[0]
                                            : page(all, start, count).toArray(new PirlMusicObject[0]);
        return r;
    }

    @Override public PirlVideoBrowseResult getPirlVideoObjectsPriv(int[] path, int start, int count)
    {
        if (special(path)) {
            return null;
        }
        List<PirlVideoObject> all;
        if (path[2] == 3 && path[3] == 0) {
            all = new ArrayList<>();
            for (PirlMusicObject g : groups(videos, v -> v.mBucketId, v -> Integer.toString(v.mBucketId))) {
                PirlVideoObject v = new PirlVideoObject();
                v.mMediaId = g.mMediaId;
                v.mTitle = g.mTitle;
                all.add(v);
            }
        } else if (path[2] == 3) {
            all = where(videos, v -> v.mBucketId == path[3]);
        } else {
            all = videos;
        }
        PirlVideoBrowseResult r = new PirlVideoBrowseResult();
        r.mTotalMatches = total(all.size());
        r.mPirlObjects = mode == Mode.EMPTY ? new PirlVideoObject[0]
                                            : page(all, start, count).toArray(new PirlVideoObject[0]);
        return r;
    }

    @Override public PirlPhotoBrowseResult getPirlPhotoObjectsPriv(int[] path, int start, int count)
    {
        if (special(path)) {
            return null;
        }
        List<PirlPhotoObject> all;
        if (path[2] == 2) {
            int year = path[3];
            int month = path[4];
            int day = path[5];
            Function<PirlPhotoObject, Integer> y = p -> field(p.mDateTaken, Calendar.YEAR);
            Function<PirlPhotoObject, Integer> mo = p -> field(p.mDateTaken, Calendar.MONTH);
            Function<PirlPhotoObject, Integer> d = p -> field(p.mDateTaken, Calendar.DAY_OF_MONTH);
            List<PirlPhotoObject> level;
            Function<PirlPhotoObject, Integer> key = null;
            if (year == 0) {
                level = photos;
                key = y;
            } else {
                List<PirlPhotoObject> ofYear = where(photos, p -> year == ALL || y.apply(p) == year);
                if (month == 0) {
                    level = ofYear;
                    key = mo;
                } else {
                    List<PirlPhotoObject> ofMonth = where(ofYear, p -> month == ALL || mo.apply(p) == month);
                    if (day == 0) {
                        level = ofMonth;
                        key = d;
                    } else {
                        level = where(ofMonth, p -> day == ALL || d.apply(p) == day);
                    }
                }
            }
            if (key != null) {
                all = new ArrayList<>();
                for (PirlMusicObject g : groups(level, key, p -> "")) {
                    PirlPhotoObject p = new PirlPhotoObject();
                    p.mMediaId = g.mMediaId;
                    p.mTitle = Integer.toString(g.mMediaId);
                    all.add(p);
                }
            } else {
                all = level;
            }
        } else {
            all = photos;
        }
        PirlPhotoBrowseResult r = new PirlPhotoBrowseResult();
        r.mTotalMatches = total(all.size());
        r.mPirlObjects = mode == Mode.EMPTY ? new PirlPhotoObject[0]
                                            : page(all, start, count).toArray(new PirlPhotoObject[0]);
        return r;
    }
}
