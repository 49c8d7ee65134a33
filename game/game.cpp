// The game library's anchor: every game component lives in the folders beside this file.
