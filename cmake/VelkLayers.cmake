# The library's layers: each folder under src/ with the folders whose headers it may include, lowest first. A folder
# may use only folders listed before it, so the dependencies run one way:
#
#   util -> text -> location -> reader  -> message -> suppression -> collection -> api
#                            \-> options -/
#
# options (command line, option tables, configuration files) and reader (binary records) both build on location
# and know nothing of each other; the message layer is the first that uses both. Where a lower layer must follow a
# process-wide option (the form in which file names are shown), it offers a small rule that options installs.
set(VELK_LAYERS util text location reader options message suppression collection api)
set(VELK_LAYER_DEPS_util "")
set(VELK_LAYER_DEPS_text util)
set(VELK_LAYER_DEPS_location util text)
set(VELK_LAYER_DEPS_reader util text location)
set(VELK_LAYER_DEPS_options util text location)
set(VELK_LAYER_DEPS_message util text location reader options)
set(VELK_LAYER_DEPS_suppression util text location reader options message)
set(VELK_LAYER_DEPS_collection util text location reader options message suppression)
set(VELK_LAYER_DEPS_api util text location reader options message suppression collection)
