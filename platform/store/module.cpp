// The store module's sources live in this folder.
