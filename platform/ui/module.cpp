// The ui module's sources live in this folder.
