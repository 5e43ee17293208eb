// The shared library's translation unit. The exported entry points are
// added beside it; loading the library runs only static initialisers and
// must neither start a thread nor open a socket.
