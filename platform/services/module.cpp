// The services module's sources live in this folder.
