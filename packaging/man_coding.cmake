# Marks a manual page as UTF-8 (man-db's preconv reads the first line), so
# the German pages render their umlauts in any locale.
#   cmake -DPAGE=file.1 -P man_coding.cmake
file(READ ${PAGE} text)
file(WRITE ${PAGE} ".\\\" -*- coding: UTF-8 -*-\n${text}")
