# Reads the plain // comments of the public headers as documentation comments for doxygen:
# the file's opening comment describes the file, a comment on lines of its own documents the declaration after it,
# and a comment after a declaration on the same line documents that declaration.
1s|^// (.*)$|/// @file\n/// \1|
s|^([[:space:]]*)//([^/<!]\|$)|\1///\2|
s|^([[:space:]]*[^[:space:]/].*[^[:space:]])[[:space:]]+//[[:space:]]([^/<].*)$|\1  ///< \2|
# In documentation comments, "#line" and "#include" are the directives, not links.
:escape
s/(\/\/\/.*[^[:alnum:]\\])#([a-z])/\1\\#\2/
t escape
