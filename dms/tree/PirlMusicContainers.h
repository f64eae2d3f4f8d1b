// The music part of the content tree: artists, albums, genres and all tracks below the fixed
// music containers. Each class sends its query path and names the type of its children;
// artists and genres put extra children (all tracks, all artists) before Java's.
#ifndef PIRL_MUSIC_CONTAINERS_H
#define PIRL_MUSIC_CONTAINERS_H

#include "PirlContainerBase.h"

namespace pirldms
{

class PirlMusicArtistRoot : public PirlContainerBase
{
  public:
    PirlMusicArtistRoot();
};

class PirlMusicArtistNode : public PirlContainerBase
{
  public:
    PirlMusicArtistNode();
};

class PirlMusicArtistAll : public PirlContentContainerBase
{
  public:
    PirlMusicArtistAll();
};

class PirlMusicArtistAlbum : public PirlContentContainerBase
{
  public:
    PirlMusicArtistAlbum();
};

class PirlMusicAlbumRoot : public PirlContainerBase
{
  public:
    PirlMusicAlbumRoot();
};

class PirlMusicAlbumNode : public PirlContentContainerBase
{
  public:
    PirlMusicAlbumNode();
};

class PirlMusicGenreRoot : public PirlContainerBase
{
  public:
    PirlMusicGenreRoot();
};

class PirlMusicGenreNode : public PirlContainerBase
{
  public:
    PirlMusicGenreNode();
};

class PirlMusicGenreAllArtistNode : public PirlContainerBase
{
  public:
    PirlMusicGenreAllArtistNode();
};

class PirlMusicGenreAllArtistAlbumNode : public PirlContentContainerBase
{
  public:
    PirlMusicGenreAllArtistAlbumNode();
};

class PirlMusicGenreAll : public PirlContentContainerBase
{
  public:
    PirlMusicGenreAll();
};

class PirlMusicGenreArtistNode : public PirlContainerBase
{
  public:
    PirlMusicGenreArtistNode();
};

class PirlMusicGenreArtistAll : public PirlContentContainerBase
{
  public:
    PirlMusicGenreArtistAll();
};

class PirlMusicGenreArtistAlbumNode : public PirlContentContainerBase
{
  public:
    PirlMusicGenreArtistAlbumNode();
};

class PirlMusicAll : public PirlContentContainerBase
{
  public:
    PirlMusicAll();
};

class PirlMusicGenreAllArtistAlbum : public PirlContentContainerBase
{
  public:
    PirlMusicGenreAllArtistAlbum();
};

class PirlMusicGenreArtistAlbum : public PirlContentContainerBase
{
  public:
    PirlMusicGenreArtistAlbum();
};

} // namespace pirldms

#endif
