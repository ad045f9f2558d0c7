// Only here so that the shared precompiled header of the tests has a target that makes it.
