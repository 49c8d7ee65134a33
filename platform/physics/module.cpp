// The physics module's sources live in this folder.
