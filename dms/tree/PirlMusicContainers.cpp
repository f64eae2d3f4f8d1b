// The music node classes: their rows and extra children.
#include "PirlMusicContainers.h"

#include "PirlFixedContainer.h"
#include "PirlJniLog.h"

namespace pirldms
{

namespace
{

// Supplies the constant data that makes one music node differ from another: the constructors only
// pass a row, and for three classes an array of extra children, to the base. Nodes keep references
// and pointers to this data, so it needs static storage. The third number of a row is 2 in the
// artist branch, 3 for albums, 4 for genres and 5 for all tracks. Type numbers must agree with
// getObjectType and with the order of MakerOf's table, because a child's type is named here while
// its ID is classified there.
const int32_t ALL = PirlDBWrapper::QueryInfo::ALL;
const int32_t ALL_GENRE_TRACKS = PirlDBWrapper::QueryInfo::ALL_GENRE_TRACKS;

// Extra children: database ID, title source, container class, node type.
const PirlExtraChild kArtistExtras[] = {
    {ALL, PirlFixedContainer::MUSIC_ARTIST_ALL, "musicAllItems", static_cast<_PirlNodeType>(7)}};
// The order agrees with getObjectType, which gives a last segment beginning with 0:0 type 13 and
// one beginning with 0:1 type 15; change both together.
const PirlExtraChild kGenreExtras[] = {
    {0, PirlFixedContainer::MUSIC_GENRE_ALL_ARTIST, "musicAllArtists", static_cast<_PirlNodeType>(13)},
    {0, PirlFixedContainer::MUSIC_GENRE_ALL, "musicAllItems", static_cast<_PirlNodeType>(15)}};
// Matches the rule in getObjectType that gives type 17 when the last of four segments begins with
// 0.
const PirlExtraChild kGenreArtistExtras[] = {
    {0, PirlFixedContainer::MUSIC_GENRE_ARTIST_ALL, "musicAllItems", static_cast<_PirlNodeType>(17)}};

const PirlNodeRow kPirlMusicArtistRootRow = {
    1, 2, 2, {0, 0, 0, 0}, static_cast<_PirlNodeType>(6), "PirlMusicArtistRoot"};
const PirlNodeRow kPirlMusicArtistNodeRow = {
    1, 2, 2, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(8), "PirlMusicArtistNode"};
// The node sits one segment below its artist, so the artist is DbLevel(1), and ALL takes the place
// of an album number.
const PirlNodeRow kPirlMusicArtistAllRow = {
    1, 2, 2, {DbLevel(1), ALL, 0, 0}, static_cast<_PirlNodeType>(34), "PirlMusicArtistAll"};
// getObjectType gives type 8 to every ID one level below an artist, the extra child included; that
// child's database ID is ALL, so DbLevel(0) then leads to the same path as the row above.
const PirlNodeRow kPirlMusicArtistAlbumRow = {
    1, 2, 2, {DbLevel(1), DbLevel(0), 0, 0}, static_cast<_PirlNodeType>(34), "PirlMusicArtistAlbum"};
const PirlNodeRow kPirlMusicAlbumRootRow = {
    1, 2, 3, {0, 0, 0, 0}, static_cast<_PirlNodeType>(10), "PirlMusicAlbumRoot"};
const PirlNodeRow kPirlMusicAlbumNodeRow = {
    1, 2, 3, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlMusicAlbumNode"};
const PirlNodeRow kPirlMusicGenreRootRow = {
    1, 2, 4, {0, 0, 0, 0}, static_cast<_PirlNodeType>(12), "PirlMusicGenreRoot"};
const PirlNodeRow kPirlMusicGenreNodeRow = {
    1, 2, 4, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(16), "PirlMusicGenreNode"};
const PirlNodeRow kPirlMusicGenreAllArtistNodeRow = {
    1, 2, 4, {DbLevel(1), ALL, 0, 0}, static_cast<_PirlNodeType>(14), "PirlMusicGenreAllArtistNode"};
// Going up from the node, DbLevel(0) is the album and DbLevel(2) the genre. DbLevel(1) would be
// the all-artists segment, which names no artist, so ALL stands there.
const PirlNodeRow kPirlMusicGenreAllArtistAlbumNodeRow = {1,
                                                          2,
                                                          4,
                                                          {DbLevel(2), ALL, DbLevel(0), 0},
                                                          static_cast<_PirlNodeType>(34),
                                                          "PirlMusicGenreAllArtistAlbumNode"};
// ALL_GENRE_TRACKS is what tells this path from that of PirlMusicGenreAllArtistNode, which has ALL
// in the same place and gets containers of type 14 instead of items.
const PirlNodeRow kPirlMusicGenreAllRow = {
    1, 2, 4, {DbLevel(1), ALL_GENRE_TRACKS, 0, 0}, static_cast<_PirlNodeType>(34), "PirlMusicGenreAll"};
const PirlNodeRow kPirlMusicGenreArtistNodeRow = {
    1, 2, 4, {DbLevel(1), DbLevel(0), 0, 0}, static_cast<_PirlNodeType>(18), "PirlMusicGenreArtistNode"};
const PirlNodeRow kPirlMusicGenreArtistAllRow = {
    1, 2, 4, {DbLevel(2), DbLevel(1), ALL, 0}, static_cast<_PirlNodeType>(34), "PirlMusicGenreArtistAll"};
const PirlNodeRow kPirlMusicGenreArtistAlbumNodeRow = {1,
                                                       2,
                                                       4,
                                                       {DbLevel(2), DbLevel(1), DbLevel(0), 0},
                                                       static_cast<_PirlNodeType>(34),
                                                       "PirlMusicGenreArtistAlbumNode"};
const PirlNodeRow kPirlMusicAllRow = {1, 2, 5, {0, 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlMusicAll"};
// Path and child type equal those of PirlMusicGenreAllArtistAlbumNode; only the name for log lines
// differs, so a change to one path belongs in both.
const PirlNodeRow kPirlMusicGenreAllArtistAlbumRow = {1,
                                                      2,
                                                      4,
                                                      {DbLevel(2), ALL, DbLevel(0), 0},
                                                      static_cast<_PirlNodeType>(34),
                                                      "PirlMusicGenreAllArtistAlbum"};
const PirlNodeRow kPirlMusicGenreArtistAlbumRow = {1,
                                                   2,
                                                   4,
                                                   {DbLevel(2), DbLevel(1), DbLevel(0), 0},
                                                   static_cast<_PirlNodeType>(34),
                                                   "PirlMusicGenreArtistAlbum"};

} // namespace

PirlMusicArtistRoot::PirlMusicArtistRoot() : PirlContainerBase(kPirlMusicArtistRootRow) {}

// The count is worked out from the array, so a further extra child needs no change here;
// getAdditionalContainerNum reports it.
PirlMusicArtistNode::PirlMusicArtistNode()
    : PirlContainerBase(kPirlMusicArtistNodeRow, kArtistExtras,
                        sizeof(kArtistExtras) / sizeof(kArtistExtras[0]))
{
}

PirlMusicArtistAll::PirlMusicArtistAll() : PirlContentContainerBase(kPirlMusicArtistAllRow) {}

PirlMusicArtistAlbum::PirlMusicArtistAlbum() : PirlContentContainerBase(kPirlMusicArtistAlbumRow) {}

PirlMusicAlbumRoot::PirlMusicAlbumRoot() : PirlContainerBase(kPirlMusicAlbumRootRow) {}

PirlMusicAlbumNode::PirlMusicAlbumNode() : PirlContentContainerBase(kPirlMusicAlbumNodeRow) {}

PirlMusicGenreRoot::PirlMusicGenreRoot() : PirlContainerBase(kPirlMusicGenreRootRow) {}

PirlMusicGenreNode::PirlMusicGenreNode()
    : PirlContainerBase(kPirlMusicGenreNodeRow, kGenreExtras, sizeof(kGenreExtras) / sizeof(kGenreExtras[0]))
{
}

PirlMusicGenreAllArtistNode::PirlMusicGenreAllArtistNode()
    : PirlContainerBase(kPirlMusicGenreAllArtistNodeRow)
{
}

PirlMusicGenreAllArtistAlbumNode::PirlMusicGenreAllArtistAlbumNode()
    : PirlContentContainerBase(kPirlMusicGenreAllArtistAlbumNodeRow)
{
}

PirlMusicGenreAll::PirlMusicGenreAll() : PirlContentContainerBase(kPirlMusicGenreAllRow) {}

PirlMusicGenreArtistNode::PirlMusicGenreArtistNode()
    : PirlContainerBase(kPirlMusicGenreArtistNodeRow, kGenreArtistExtras,
                        sizeof(kGenreArtistExtras) / sizeof(kGenreArtistExtras[0]))
{
}

PirlMusicGenreArtistAll::PirlMusicGenreArtistAll() : PirlContentContainerBase(kPirlMusicGenreArtistAllRow) {}

PirlMusicGenreArtistAlbumNode::PirlMusicGenreArtistAlbumNode()
    : PirlContentContainerBase(kPirlMusicGenreArtistAlbumNodeRow)
{
}

PirlMusicAll::PirlMusicAll() : PirlContentContainerBase(kPirlMusicAllRow) {}

PirlMusicGenreAllArtistAlbum::PirlMusicGenreAllArtistAlbum()
    : PirlContentContainerBase(kPirlMusicGenreAllArtistAlbumRow)
{
}

PirlMusicGenreArtistAlbum::PirlMusicGenreArtistAlbum()
    : PirlContentContainerBase(kPirlMusicGenreArtistAlbumRow)
{
}

} // namespace pirldms
